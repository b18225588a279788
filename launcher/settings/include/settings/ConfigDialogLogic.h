#pragma once

#include "settings/ConfigDialogWindows.h"
#include "settings/UserSettings.h"
#include "settings/RunnerPageLogic.h"

// The decisions of the settings dialog itself: saving, resetting and
// leaving. The pages write the settings in memory; only Save, or saving on
// leaving, puts them on the disk. A changed download choice removes the
// data folder's version file once saved, so that the next start checks the
// game files again. The Wine page's choices, when the dialog has that page,
// are saved, kept or dropped together with the settings.
class ConfigDialogLogic {
public:
    static constexpr const char* kVersionFileName = "version.ver";
    static constexpr int kSavedText = 205;
    static constexpr int kSaveFailedText = 206;

    // Remembers the download choice the settings have now. `runner`: the
    // Wine page's choices, or none when the dialog has no such page.
    ConfigDialogLogic(UserSettings& settings, ConfigDialogWindows& windows, RunnerPageLogic* runner = nullptr);

    // Writes the fixed screen scaling keys, saves and tells the player;
    // Wine choices that would keep the game from starting save nothing.
    void Save();
    // Asks, then resets to the defaults (which saves) and refreshes the pages.
    void Reset();
    // Whether the dialog may end: without changes at once, else after the
    // closing question (saving, or reading the file again to drop the
    // changes). Saving choices that are not valid stays in the dialog.
    bool Leave();

private:
    bool SaveSettings();
    void ForgetVersionIfDownloadChanged();

    bool Modified() const;

    UserSettings& settings_;
    ConfigDialogWindows& windows_;
    RunnerPageLogic* runner_;
    int downloadChoiceAtOpen_;
};
