/*
 * Runs the settings dialog's Save, Reset and Leave actions over the shared user settings and the
 * runner page, which may be absent. The download choice is captured when the dialog is built.
 * After a settings save succeeds, a changed choice deletes the version file in the data folder.
 * Both Save and the save branch of Leave refuse while the runner page is invalid, and show a
 * notice instead.
 */
#include "settings/ConfigDialogLogic.h"

#include "platform/FileSystem.h"

using namespace SettingKeys;

// The choice is read once, so later comparisons are against its value when the dialog was built,
// not at the last save.
ConfigDialogLogic::ConfigDialogLogic(UserSettings& settings, ConfigDialogWindows& windows, RunnerPageLogic* runner)
    : settings_(settings), windows_(windows), runner_(runner), downloadChoiceAtOpen_(settings.ReadInt(kDataDownload))
{
}

bool ConfigDialogLogic::SaveSettings()
{
    bool saved = settings_.SaveSettings();
    if (saved)
        ForgetVersionIfDownloadChanged();
    // Save() is called before `&& saved`, so the runner page is written even when the settings
    // save failed; either failure makes the result false.
    if (runner_ && runner_->IsModified())
        saved = runner_->Save() && saved;
    return saved;
}

void ConfigDialogLogic::ForgetVersionIfDownloadChanged()
{
    if (settings_.ReadInt(kDataDownload) == downloadChoiceAtOpen_)
        return;
    // An absent file is what we want anyway.
    platform::RemoveFile(settings_.DataDirectory() + kVersionFileName);
}

bool ConfigDialogLogic::Modified() const
{
    return settings_.IsModified() || (runner_ && runner_->IsModified());
}

void ConfigDialogLogic::Save()
{
    if (runner_ && !runner_->IsValid()) {
        windows_.ShowNotice(RunnerPageLogic::kInvalidText);
        return;
    }
    // The game's interface scales from a 1280 x 720 reference.
    settings_.WriteInt(kMaxScale, 1);
    settings_.WriteInt(kPreferredScale, 1);
    settings_.WriteInt(kReferenceWidth, 1280);
    settings_.WriteInt(kReferenceHeight, 720);
    // Scale keys are written first, so they are part of this save.
    windows_.ShowNotice(SaveSettings() ? kSavedText : kSaveFailedText);
}

void ConfigDialogLogic::Reset()
{
    if (!windows_.ConfirmReset())
        return;
    settings_.ResetToDefaults();
    windows_.RefreshPages();
}

bool ConfigDialogLogic::Leave()
{
    if (!Modified())
        return true;
    switch (windows_.AskBeforeLeaving()) {
    case ConfigDialogWindows::kSaveAndLeave:
        if (runner_ && !runner_->IsValid()) {
            windows_.ShowNotice(RunnerPageLogic::kInvalidText);
            return false;
        }
        // The result is ignored: the dialog closes even if writing failed.
        SaveSettings();
        return true;
    case ConfigDialogWindows::kLeaveWithoutSaving:
        // Reloading drops the unsaved edits, so the in-memory settings match the files again.
        settings_.LoadSettings();
        if (runner_)
            runner_->Reload();
        return true;
    // Any other answer keeps the dialog open.
    default:
        return false;
    }
}
