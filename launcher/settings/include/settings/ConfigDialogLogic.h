#pragma once

#include "settings/ConfigDialogWindows.h"
#include "settings/KelSetting.h"

// The decisions of the settings dialog itself: saving, resetting and
// leaving. The pages write the settings in memory; only Save, or saving on
// leaving, puts them on the disk. A changed download choice removes the
// data folder's version file once saved, so that the next start checks the
// game files again.
class ConfigDialogLogic {
public:
    static constexpr const char* kVersionFileName = "version.ver";
    static constexpr int kSavedText = 205;
    static constexpr int kSaveFailedText = 206;

    // Remembers the download choice the settings have now.
    ConfigDialogLogic(KelSetting& settings, ConfigDialogWindows& windows);

    // Writes the fixed screen scaling keys, saves and tells the player.
    void Save();
    // Asks, then resets to the defaults (which saves) and refreshes the pages.
    void Reset();
    // Whether the dialog may end: without changes at once, else after the
    // closing question (saving, or reading the file again to drop the
    // changes).
    bool Leave();

private:
    bool SaveSettings();
    void ForgetVersionIfDownloadChanged();

    KelSetting& settings_;
    ConfigDialogWindows& windows_;
    int downloadChoiceAtOpen_;
};
