/*
 * Decides whether the game may start: editions that run updates check maintenance, compare the
 * installed version with the server's, run the update window on a difference, and show an always
 * list window. QuickCheck compares before listing and hands a version still different after the
 * update to the in-window update callback. StoreCheck lists first. Each check starts from kFailed,
 * and VersionStep and Update read checkResult_ as CompareVersions leaves it.
 */
#include "uilogic/PreStartCheck.h"

#include "host/NumberedError.h"
#include "uilogic/EditionRules.h"
#include "uilogic/LauncherMessages.h"

namespace {
constexpr int kVersionCheckFailedError = 105;
constexpr int kDownloadFinishedText = 119;
}  // namespace

PreStartCheck::PreStartCheck(const LaunchFlags& flags, MainDialogWindows& windows,
                             std::function<void()> startInWindowUpdate)
    : flags_(flags), windows_(windows), startInWindowUpdate_(std::move(startInWindowUpdate))
{
}

bool PreStartCheck::Run()
{
    const EditionRules rules(flags_);
    // Editions without updates skip every check and may start at once.
    if (!rules.UpdatesRun())
        return true;
    return rules.StoreCheck() ? StoreCheck() : QuickCheck();
}

bool PreStartCheck::QuickCheck()
{
    checkResult_ = VersionComparison::kFailed;
    if (RefusedForMaintenance() || !VersionStep() || !AlwaysListStep(kAlwaysList))
        return false;
    // The update window did not bring the game up to date: the update goes on
    // inside the main window, and the player presses Start once it is done.
    if (checkResult_ == VersionComparison::kDifferent) {
        startInWindowUpdate_();
        return false;
    }
    windows_.BringToFront();
    return true;
}

bool PreStartCheck::StoreCheck()
{
    checkResult_ = VersionComparison::kFailed;
    // The store order shows the list before the version step, and this path never reads
    // checkResult_ afterwards, so it has no in-window update.
    if (RefusedForMaintenance() || !AlwaysListStep(kStoreAlwaysList) || !VersionStep())
        return false;
    windows_.BringToFront();
    return true;
}

bool PreStartCheck::VersionStep()
{
    CompareVersions();
    if (checkResult_ == VersionComparison::kDifferent)
        return Update() == UpdateAnswer::kDone;
    if (checkResult_ == VersionComparison::kFailed) {
        ReportError(kVersionCheckFailedError);
        return false;
    }
    return true;
}

bool PreStartCheck::AlwaysListStep(const char* listName)
{
    return windows_.RunListWindow(listName).Clean();
}

PreStartCheck::UpdateAnswer PreStartCheck::Update()
{
    if (RefusedForMaintenance())
        return UpdateAnswer::kRefused;
    const MainDialogWindows::UpdateResult result = windows_.RunUpdateWindow(false);
    if (result.cancelled) {
        windows_.ShowCancelAck();
        return UpdateAnswer::kCancelled;
    }
    // FetchInstalledVersion copies the server's version file over the installed one, and the
    // CompareVersions after it decides whether QuickCheck starts the in-window update.
    if (result.failed || !VersionComparison::FetchInstalledVersion())
        return UpdateAnswer::kRefused;
    Ui().ShowWarning(WarningMessage(kDownloadFinishedText));
    CompareVersions();
    return UpdateAnswer::kDone;
}
