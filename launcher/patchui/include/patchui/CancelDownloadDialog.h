#pragma once

#include "patchui/CancelNoticeDialog.h"

// Shown by the list download window when the player cancels: says that the
// cancellation is under way until the list download has finished, then that
// it was cancelled. Confirming closes it together with the list download
// window; the × is there from the start, so the player need not wait.
class CancelDownloadDialog : public CancelNoticeDialog {
    Q_OBJECT

public:
    explicit CancelDownloadDialog(QWidget* parent = nullptr);

    // Text 572 and the button, once the list download has finished.
    void ShowCancelled();
    bool CancelledShown() const { return cancelledShown_; }

protected:
    void OnFirstTick() override;
    void Confirm() override;

private:
    bool cancelledShown_ = false;
};
