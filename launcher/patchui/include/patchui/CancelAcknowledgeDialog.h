#pragma once

#include "patchui/CancelNoticeDialog.h"

// Tells the player that the update was cancelled, after the update window
// closed because they asked for it.
class CancelAcknowledgeDialog : public CancelNoticeDialog {
    Q_OBJECT

public:
    explicit CancelAcknowledgeDialog(QWidget* parent = nullptr);

protected:
    void Confirm() override;
};
