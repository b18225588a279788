#pragma once

#include <functional>
#include <map>

#include "uilogic/MainControl.h"

// Which controls of the main window are shown and enabled. The logic decides;
// the window follows every change through the observer.
class MainDialogControls {
public:
    using Observer = std::function<void(MainControl)>;

    // The template's states: File check disabled; Exit, Hidden Start, the
    // OpenID buttons, the unused LINE button, the debug note and the progress
    // bar hidden; every other control shown and enabled.
    MainDialogControls();

    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    void Show(MainControl control, bool visible);
    void Enable(MainControl control, bool enabled);
    bool Visible(MainControl control) const;
    bool Enabled(MainControl control) const;

private:
    struct State {
        bool visible = true;
        bool enabled = true;
    };

    std::map<MainControl, State> states_;
    Observer observer_;
};
