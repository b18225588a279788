/*
 * Connects the Features page to UserSettings: the download choice, the pad background flag, and
 * export and import results, each returned with the text number to show.
 */
#include "settings/FeaturePageLogic.h"

using namespace SettingKeys;

int FeaturePageLogic::DownloadChoice()
{
    // Clamped to 0..3, so a stored value out of range shows as the nearest choice; a missing value
    // reads 0.
    return settings_.ReadInt(kDataDownload.path, 0, 3);
}

void FeaturePageLogic::ChooseDownload(int index)
{
    settings_.WriteInt(kDataDownload, index);
}

bool FeaturePageLogic::PadBackgroundUse()
{
    return settings_.ReadBool(kPadBackgroundUse);
}

void FeaturePageLogic::SetPadBackgroundUse(bool use)
{
    settings_.WriteBool(kPadBackgroundUse, use);
}

FeaturePageLogic::Outcome FeaturePageLogic::Export()
{
    const bool exported = settings_.ExportSettings();
    return {exported, exported ? kExportedText : kExportFailedText};
}

FeaturePageLogic::Outcome FeaturePageLogic::Import()
{
    const bool imported = settings_.ImportSettings();
    return {imported, imported ? kImportedText : kImportFailedText};
}
