#pragma once

#include <QWidget>

#include "settings/ScreenPageLogic.h"

class QComboBox;
class QRadioButton;

// The Screen page of the settings dialog (template 202): window mode or
// virtual full screen, monitor, window size and size of the game's texts.
// Every choice goes to the settings at once.
class DisplayPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplate = 202;

    // `monitorCount` as the system reports it.
    DisplayPage(UserSettings& settings, int monitorCount, QWidget* parent);

    // Shows the settings' values again.
    void Refresh();

    // Radio buttons 1045 (window mode) and 1047 (virtual full screen).
    QRadioButton* ModeButton(int mode) const;
    QComboBox* SizeList() const { return sizes_; }

private:
    void ChooseMode(int mode);

    ScreenPageLogic logic_;
    QRadioButton* windowMode_;
    QRadioButton* virtualFullScreen_;
    QComboBox* monitors_;
    QComboBox* sizes_;
    QComboBox* interfaceSizes_;
};
