#pragma once

#include <functional>

#include "app/LaunchFlags.h"
#include "uilogic/MainDialogWindows.h"
#include "uilogic/VersionComparison.h"

// Decides, before the game may start, whether the installation is up to
// date: maintenance, the version comparison with the update it may need, and
// the small list of files checked at every start.
class PreStartCheck {
public:
    enum class UpdateAnswer { kDone, kRefused, kCancelled };

    static constexpr const char* kAlwaysList = "patchlist_always.txt";
    static constexpr const char* kStoreAlwaysList = "patchlist_always_win10.txt";

    // `startInWindowUpdate` begins an update inside the main window when the
    // update window left the game out of date.
    PreStartCheck(const LaunchFlags& flags, MainDialogWindows& windows, std::function<void()> startInWindowUpdate);

    // True when the game may start.
    bool Run();
    // The version comparison into the check result.
    void CompareVersions() { checkResult_ = VersionComparison::Compare(); }
    // The result of the last comparison; kFailed until one ran.
    int CheckResult() const { return checkResult_; }

private:
    bool QuickCheck();
    bool StoreCheck();
    bool VersionStep();
    bool AlwaysListStep(const char* listName);
    UpdateAnswer Update();

    const LaunchFlags& flags_;
    MainDialogWindows& windows_;
    std::function<void()> startInWindowUpdate_;
    int checkResult_ = VersionComparison::kFailed;
};
