#pragma once

#include "settings/UserSettings.h"

// What the Feature page of the settings dialog shows and writes: the choice
// of game data to download, game-pad input in the background, and the
// export and import of the settings for support.
class FeaturePageLogic {
public:
    static constexpr int kExportedText = 203;
    static constexpr int kExportFailedText = 204;
    static constexpr int kImportedText = 208;
    static constexpr int kImportFailedText = 209;

    explicit FeaturePageLogic(UserSettings& settings) : settings_(settings) {}

    // The stored choice, 0 to 3 (the list has two entries; a larger value
    // selects none of them).
    int DownloadChoice();
    void ChooseDownload(int index);
    bool PadBackgroundUse();
    void SetPadBackgroundUse(bool use);

    // How an export or import went, and the text to show about it.
    struct Outcome {
        bool succeeded;
        int text;
    };
    Outcome Export();
    // A successful import changes the settings in memory: the pages must be
    // read again.
    Outcome Import();

private:
    UserSettings& settings_;
};
