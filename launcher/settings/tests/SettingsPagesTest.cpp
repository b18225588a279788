// What the settings dialog's pages read from and write to a real settings
// store on temporary folders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/FeaturePageLogic.h"
#include "settings/ScreenPageLogic.h"
#include "settings/VoicePageLogic.h"
#include "settingstest/SettingsFolder.h"

using settingstest::SettingsFolder;

namespace {

// Reads the value straight from the script table, past the typed reads, so a test sees exactly
// what a page wrote. Booleans become "true" or "false", nil becomes "nil", and every other type
// goes through GetString.
std::string Memory(UserSettings& settings, const std::string& path)
{
    const auto node = settings.ScriptContext()->Find(path);
    if (node->IsBoolean())
        return node->GetBoolean() ? "true" : "false";
    return node->Type() == Mirev::Script::kTypeNil ? "nil" : node->GetString();
}

// kUserFile with `windows` as its Windows table.
std::string WithWindows(const std::string& windows)
{
    std::string file = SettingsFolder::kUserFile;
    const size_t start = file.find("Windows = {");
    // Taking the first '}' after "Windows = {" as the end holds only while kUserFile's Windows
    // table has no nested table. The length end + 1 - start puts that brace inside the replaced
    // span, so the result stays one balanced table.
    const size_t end = file.find('}', start);
    return file.replace(start, end + 1 - start, "Windows = { Initialized = true, " + windows + " }");
}

}  // namespace

TEST(ScreenPage, SizeListTextsShowTheAspectFromTheIntegerQuotient)
{
    // Thirteen entries, ordered by width and then height. The later tests rely on these positions:
    // index 0 is 1280*720, 4 is 1600*900, 8 is 1920*1440, 11 is 2560*1920 and 12 is 3840*2160.
    const std::vector<std::string> expected{
        "1280*720 (16:9)",   "1280*800 (16:10)",  "1366*768 (16:9)",   "1440*900 (16:10)", "1600*900 (16:9)",
        "1680*1050 (16:10)", "1920*1080 (16:9)",  "1920*1200 (16:10)", "1920*1440 (4:3)",  "2560*1440 (16:9)",
        "2560*1600 (16:10)", "2560*1920 (4:3)",   "3840*2160 (16:9)",
    };
    EXPECT_EQ(ScreenPageLogic::SizeTexts(), expected);
}

TEST(ScreenPage, ReadsTheStoredChoicesWithoutWritingAnything)
{
    const struct {
        const char* windows;
        int monitors;
        // Expected values in the order of State's fields: mode, sizeListEnabled, sizeIndex,
        // interfaceSize, monitor. Every case expects interface size 1 from the same user file.
        ScreenPageLogic::State expected;
    } cases[] = {
        {"Width = 1600, Height = 900", 1, {ScreenPageLogic::kWindowMode, true, 4, 1, 0}},
        // Not in the list: the first entry.
        {"Width = 1024, Height = 768", 1, {ScreenPageLogic::kWindowMode, true, 0, 1, 0}},
        {"Width = 1920, Height = 1440", 1, {ScreenPageLogic::kWindowMode, true, 8, 1, 0}},
        // Clamped to the largest entry before the comparison.
        {"Width = 5000, Height = 3000", 1, {ScreenPageLogic::kWindowMode, true, 12, 1, 0}},
        {"Width = 1280, Height = 720, VirtualFullScreen = true", 1,
         {ScreenPageLogic::kVirtualFullScreen, false, 0, 1, 0}},
        // The monitor is clamped to those there are.
        {"Width = 1280, Height = 720, DisplayNo = 5", 2, {ScreenPageLogic::kWindowMode, true, 0, 1, 1}},
        {"Width = 1280, Height = 720, DisplayNo = 1", 0, {ScreenPageLogic::kWindowMode, true, 0, 1, 0}},
    };
    // Each case gets a fresh folder, so no case sees another's writes. The file is read before the
    // page exists, so the comparison at the end shows that constructing the page and calling Read
    // changed neither the file nor the modified flag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        SettingsFolder folder;
        UserSettings& settings = folder.Load(WithWindows(c.windows));
        const std::string before = testsupport::ReadWholeFile(folder.UserFile());
        ScreenPageLogic page(settings, c.monitors);
        const ScreenPageLogic::State state = page.Read();
        EXPECT_EQ(state.mode, c.expected.mode);
        EXPECT_EQ(state.sizeListEnabled, c.expected.sizeListEnabled);
        EXPECT_EQ(state.sizeIndex, c.expected.sizeIndex);
        EXPECT_EQ(state.interfaceSize, c.expected.interfaceSize);
        EXPECT_EQ(state.monitor, c.expected.monitor);
        EXPECT_FALSE(settings.IsModified());
        EXPECT_EQ(testsupport::ReadWholeFile(folder.UserFile()), before);
    }
}

TEST(ScreenPage, MonitorListHasAtLeastOneEntry)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    // Zero monitors still give one entry, and the texts count from "1" while the chosen monitor is
    // a zero-based index.
    EXPECT_EQ(ScreenPageLogic(settings, 0).MonitorTexts(), std::vector<std::string>{"1"});
    EXPECT_EQ(ScreenPageLogic(settings, 3).MonitorTexts(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ScreenPage, ChoicesWriteTheirKeysAndLeaveTheSizeAlone)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load(WithWindows("Width = 1600, Height = 900, FullScreen = true, "
                                                     "VirtualFullScreen = true"));
    ScreenPageLogic page(settings, 2);

    // The file starts with FullScreen and VirtualFullScreen both true. Window mode clears both and
    // writes interface size 3, but Width and Height stay at 1600 and 900.
    page.ChooseMode(ScreenPageLogic::kWindowMode, 3);
    EXPECT_TRUE(settings.IsModified());
    EXPECT_EQ(Memory(settings, "Ini.Windows.FullScreen"), "false");
    EXPECT_EQ(Memory(settings, "Ini.Windows.VirtualFullScreen"), "false");
    EXPECT_EQ(Memory(settings, "Ini.Config.Screen.InterfaceSize"), "3");
    EXPECT_EQ(Memory(settings, "Ini.Windows.Width"), "1600");
    EXPECT_EQ(Memory(settings, "Ini.Windows.Height"), "900");
    EXPECT_TRUE(page.Read().sizeListEnabled);

    page.ChooseMode(ScreenPageLogic::kVirtualFullScreen, 3);
    EXPECT_EQ(Memory(settings, "Ini.Windows.VirtualFullScreen"), "true");
    EXPECT_FALSE(page.Read().sizeListEnabled);

    // The size is written even while virtual full screen has the list disabled. Index 11 stores
    // 2560 by 1920 in the two Windows keys.
    page.ChooseSize(11);
    EXPECT_EQ(Memory(settings, "Ini.Windows.Width"), "2560");
    EXPECT_EQ(Memory(settings, "Ini.Windows.Height"), "1920");
    page.ChooseMonitor(1);
    // The monitor index goes into DisplayNo unchanged: index 1 is stored as 1.
    EXPECT_EQ(Memory(settings, "Ini.Windows.DisplayNo"), "1");
    page.ChooseInterfaceSize(4);
    EXPECT_EQ(Memory(settings, "Ini.Config.Screen.InterfaceSize"), "4");
}

TEST(VoicePage, MovingAVolumeWritesAllEightVolumeKeys)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    VoicePageLogic page(settings);
    // The folder's user file has 30 for every volume; Volumes lists Bgm, Se, Voice and Movie in
    // that order.
    EXPECT_EQ(page.Read().volumes, (VoicePageLogic::Volumes{30, 30, 30, 30}));

    page.SetVolumes({10, 20, 0, 100});
    const struct {
        const char* path;
        const char* expected;
    } keys[] = {
        {"Ini.Config.Sound.Volume.Bgm", "10"}, {"Ini.Config.Sound.Volume.Se", "20"},
        {"Ini.Config.Sound.Volume.Voice", "0"}, {"Ini.Config.Sound.Volume.Movie", "100"},
        {"Ini.ConfigR.ConfigId_057", "10"},    {"Ini.ConfigR.ConfigId_058", "20"},
        {"Ini.ConfigR.ConfigId_059", "0"},     {"Ini.ConfigR.ConfigId_060", "100"},
    };
    for (const auto& key : keys)
        EXPECT_EQ(Memory(settings, key.path), key.expected) << key.path;
    EXPECT_TRUE(settings.IsModified());
    EXPECT_EQ(page.Read().volumes, (VoicePageLogic::Volumes{10, 20, 0, 100}));
    // Only memory changed, so the file on disk still holds the loaded 30.
    EXPECT_EQ(folder.OnDisk("Ini.Config.Sound.Volume.Bgm"), "30") << "nothing is saved";
}

TEST(VoicePage, SurroundIsWrittenAsBooleanAndNumberAndReadFromTheNumber)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    VoicePageLogic page(settings);
    const struct {
        int index;
        const char* surround;
        const char* copy;
    } cases[] = {
        {VoicePageLogic::kOff, "false", "0"},
        {VoicePageLogic::kOn, "true", "1"},
    };
    for (const auto& c : cases) {
        page.ChooseSurround(c.index);
        EXPECT_EQ(Memory(settings, "Ini.Config.Sound.Play.Surround"), c.surround);
        // ConfigId_061 carries the same choice as a number, 0 or 1.
        EXPECT_EQ(Memory(settings, "Ini.ConfigR.ConfigId_061"), c.copy);
        EXPECT_EQ(page.Read().surround, c.index);
    }
    // The number decides, not the boolean.
    settings.WriteBool(SettingKeys::kSurround, true);
    settings.WriteInt(SettingKeys::kCopySurround, 0);
    EXPECT_EQ(page.Read().surround, VoicePageLogic::kOff);

    EXPECT_EQ(page.Read().globalFocus, VoicePageLogic::kOff);
    page.ChooseGlobalFocus(VoicePageLogic::kOn);
    EXPECT_EQ(Memory(settings, "Ini.Config.Sound.Play.GlobalFocus"), "true");
    EXPECT_EQ(page.Read().globalFocus, VoicePageLogic::kOn);
}

TEST(FeaturePage, DownloadChoiceIsReadUpToThree)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    FeaturePageLogic page(settings);
    // Stored values read back within 0 to 3: 7 shows as 3 and -2 as 0.
    for (const auto& [stored, shown] : {std::pair{1, 1}, std::pair{3, 3}, std::pair{7, 3}, std::pair{-2, 0}}) {
        settings.WriteInt(SettingKeys::kDataDownload, stored);
        EXPECT_EQ(page.DownloadChoice(), shown) << stored;
    }
    page.ChooseDownload(1);
    EXPECT_EQ(settings.ReadInt(SettingKeys::kDataDownload), 1);
    page.SetPadBackgroundUse(true);
    EXPECT_TRUE(page.PadBackgroundUse());
}

TEST(FeaturePage, ExportAndImportReportTheirTexts)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    FeaturePageLogic page(settings);

    // No export file exists yet in a fresh folder, so the import fails. Each outcome's text is the
    // number the test expects for that result.
    const FeaturePageLogic::Outcome missing = page.Import();
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.text, 209);

    settings.WriteInt(SettingKeys::kCopyBgm, 12);
    const FeaturePageLogic::Outcome exported = page.Export();
    EXPECT_TRUE(exported.succeeded);
    EXPECT_EQ(exported.text, 203);
    // Changed after the export, so the import that follows has to bring back the exported 12.
    settings.WriteInt(SettingKeys::kCopyBgm, 99);
    const FeaturePageLogic::Outcome imported = page.Import();
    EXPECT_TRUE(imported.succeeded);
    EXPECT_EQ(imported.text, 208);
    EXPECT_EQ(settings.ReadInt(SettingKeys::kCopyBgm), 12);

    // The export file's name taken by a folder: nothing can be written.
    std::filesystem::remove(folder.DataFile(UserSettings::kExportFileName));
    // Folders take both the export file's name and that name with '#', the name
    // AFailedSaveLeavesTheOldFileAsItWas blocks to make a save fail, so the export has nowhere to
    // write.
    std::filesystem::create_directories(folder.DataFile(UserSettings::kExportFileName) + "#");
    std::filesystem::create_directories(folder.DataFile(UserSettings::kExportFileName));
    const FeaturePageLogic::Outcome failed = page.Export();
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.text, 204);
}
