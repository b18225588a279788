#include "settings/ConfigDialogLogic.h"

#include "platform/FileSystem.h"

using namespace SettingKeys;

ConfigDialogLogic::ConfigDialogLogic(KelSetting& settings, ConfigDialogWindows& windows)
    : settings_(settings), windows_(windows), downloadChoiceAtOpen_(settings.ReadInt(kDataDownload))
{
}

bool ConfigDialogLogic::SaveSettings()
{
    const bool saved = settings_.SaveSettings();
    if (saved)
        ForgetVersionIfDownloadChanged();
    return saved;
}

void ConfigDialogLogic::ForgetVersionIfDownloadChanged()
{
    if (settings_.ReadInt(kDataDownload) == downloadChoiceAtOpen_)
        return;
    // An absent file is what we want anyway.
    platform::RemoveFile(settings_.DataDirectory() + kVersionFileName);
}

void ConfigDialogLogic::Save()
{
    // The game's interface scales from a 1280 x 720 reference.
    settings_.WriteInt(kMaxScale, 1);
    settings_.WriteInt(kPreferredScale, 1);
    settings_.WriteInt(kReferenceWidth, 1280);
    settings_.WriteInt(kReferenceHeight, 720);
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
    if (!settings_.IsModified())
        return true;
    switch (windows_.AskBeforeLeaving()) {
    case ConfigDialogWindows::kSaveAndLeave:
        SaveSettings();
        return true;
    case ConfigDialogWindows::kLeaveWithoutSaving:
        settings_.LoadSettings();
        return true;
    default:
        return false;
    }
}
