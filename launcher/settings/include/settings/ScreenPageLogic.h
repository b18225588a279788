#pragma once

#include <string>
#include <vector>

#include "settings/UserSettings.h"

// What the Screen page of the settings dialog shows and writes: the window
// mode, the monitor, the window size out of the size list and the size of
// the game's interface. Every choice goes to the settings at once.
class ScreenPageLogic {
public:
    static constexpr int kWindowMode = 0;
    static constexpr int kVirtualFullScreen = 1;

    struct State {
        int mode = kWindowMode;
        bool sizeListEnabled = true;
        int sizeIndex = 0;
        int interfaceSize = 0;
        int monitor = 0;
    };

    // `monitorCount` is what the system reports (taken as at least 1).
    ScreenPageLogic(UserSettings& settings, int monitorCount);

    // "%d*%d (%d:%d)": the aspect is 4:3 when height / (width / 16) is 12,
    // else 16 to that quotient.
    static std::string SizeText(UserSettings::WindowSize size);
    static std::vector<std::string> SizeTexts();
    // "1" to the monitor count.
    std::vector<std::string> MonitorTexts() const;
    static bool SizeListEnabled(int mode) { return mode == kWindowMode; }

    // The page as the settings have it; reads only.
    State Read();

    // The radio pair; `interfaceSize` is the current choice of the size-of-text list.
    void ChooseMode(int mode, int interfaceSize);
    void ChooseMonitor(int index);
    void ChooseSize(int index);
    void ChooseInterfaceSize(int index);

private:
    UserSettings& settings_;
    int monitorCount_;
};
