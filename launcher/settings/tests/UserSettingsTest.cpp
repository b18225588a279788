// The settings store against real files in temporary folders, run through
// the real script layer. The game's default files are written by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/DirectoryContext.h"
#include "script/Node.h"
#include "settings/UserSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryDirectory.h"

using Mirev::Script::DirectoryContext;
using Mirev::Script::Node;
using Mirev::SmartPointer::SharedPtr;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;
namespace Script = Mirev::Script;

namespace {

// A value as the tests compare it: strings quoted, so "5" and 5 differ.
std::string Describe(const SharedPtr<Node>& node)
{
    // Tables and every other unlisted type collapse to "other", so these comparisons cannot tell
    // two tables apart.
    switch (node->Type()) {
    case Script::kTypeNil:
        return "nil";
    case Script::kTypeBoolean:
        return node->GetBoolean() ? "true" : "false";
    case Script::kTypeNumber:
        return node->GetString();
    case Script::kTypeString:
        return "\"" + node->GetString() + "\"";
    default:
        return "other";
    }
}

std::string Describe(const std::optional<std::string>& text)
{
    // An empty string gives "\"\"", which stays distinct from an absent value's "none".
    return text ? "\"" + *text + "\"" : "none";
}

// What an older launcher and the game leave: initialised, level 4, current.
const std::string kUserFile =
    "Ini = {\n"
    "    Windows = { Width = 1600, Height = 900, Initialized = true },\n"
    "    Config = { Simple = { DrawLevel = 4 }, Sound = { Volume = { Bgm = 30, Se = 30, Voice = 30, Movie = 30 } } },\n"
    "    ConfigR = { ConfigId_057 = 30, ConfigId_058 = 30, ConfigId_059 = 30, ConfigId_060 = 30, ConfigId_061 = 1 },\n"
    "    Version = 70006,\n"
    "    DataDownload = 1,\n"
    "    Mine = true,\n"
    "}\n";

// As the game ships them: the whole table at once. IntelFirst tells that
// user_intel.zarn ran before.
std::string DefaultFile(const std::string& edition)
{
    // IntelFirst is worked out while the file runs. It is true only if user_intel.zarn already set
    // IntelRan in the same context. Edition lets each test tell which default file was loaded.
    // This file sets DataDownload to 1, but the first-start test expects 0 in the result.
    return "Ini = {\n"
           "    Edition = '" + edition + "',\n"
           "    IntelFirst = IntelRan == true,\n"
           "    Windows = { Width = 1280, Height = 720, VirtualFullScreen = false, Initialized = false },\n"
           "    FrameKeep = 30,\n"
           "    Config = { Simple = { DrawLevel = 2 }, Sound = { Volume = { Bgm = 40, Se = 60, Voice = 70, Movie = 50 } },\n"
           "               Locale = { Language = 'Ja' }, OpenIDKind = 0 },\n"
           "    Login = { Account = '', Password = '', SaveAccount = false, SavePassword = false },\n"
           "    DataDownload = 1,\n"
           "}\n";
}

// Takes nothing: a platform store that is locked or missing.
class RefusingStore final : public CredentialStore {
public:
    bool Save(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Load(const std::string&) override { return std::nullopt; }
    // Remove reports success, so this store differs from a working one only in that Save refuses
    // and Load finds nothing.
    bool Remove(const std::string&) override { return true; }
};

class SettingsStore : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    // The game's scripts go below launcher/data/win32/script. SetUp creates the documents folder
    // but not ZARN, so the first save has to create the data folder itself.
    std::string launcher = dir / "game";
    std::string data = dir / "documents/ZARN";
    // Shared with the settings object, so a test can inspect what was saved. Cases that need an
    // empty store replace it before calling Load.
    std::shared_ptr<CredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::unique_ptr<UserSettings> settings;

    void SetUp() override
    {
        fs::create_directory(dir / "documents");  // the user's Documents folder
        WriteScript("user_intel.zarn", "IntelRan = true\n");
        WriteScript("user_default.zarn", DefaultFile("plain"));
    }

    void WriteScript(const std::string& name, const std::string& content)
    {
        dir.WriteFile("game/data/win32/script/" + name, content);
    }

    void WriteUser(const std::string& content) { dir.WriteFile("documents/ZARN/user.zarn", content); }
    std::string UserPath() const { return data + "/user.zarn"; }

    UserSettings& Make(int screenWidth = 1600, SettingsEdition edition = {})
    {
        // One object at a time: the script layer finds the data folder through
        // the start-up information registered last.
        settings.reset();
        settings = std::make_unique<UserSettings>();
        settings->SetDirectories(launcher, data);
        settings->SetEdition(edition);
        settings->SetCredentialStore(store);
        // The lambda copies the width, so the source still answers after this call returns. A
        // width of 0 stands for an unknown screen in the reset test.
        settings->SetScreenWidthSource([screenWidth] { return screenWidth; });
        return *settings;
    }

    UserSettings& Load(int screenWidth = 1600, SettingsEdition edition = {})
    {
        // LoadSettings on a missing or unusable user file builds a new one and writes it, as the
        // first-start and reset tests show, so Load alone can change the file.
        Make(screenWidth, edition).LoadSettings();
        return *settings;
    }

    // Reads the in-memory table; ReadBack reads what reached the disk.
    std::string Memory(const std::string& path) { return Describe(settings->ScriptContext()->Find(path)); }

    SharedPtr<DirectoryContext> ReadBack(const std::string& file = UserSettings::kSettingsFileName)
    {
        // A fresh context that runs only the saved file. Its success shows that the file loads on
        // its own, without the default scripts.
        SharedPtr<DirectoryContext> context = DirectoryContext::Create();
        EXPECT_EQ(context->DoFileAbsolute(data + "/" + file), Script::kSucceeded) << file;
        return context;
    }
};

}  // namespace

TEST_F(SettingsStore, FirstStartBuildsTheFileFromTheDefaultFilesAndTheFixedValues)
{
    // SetUp writes no user file, so this load is a first start.
    Load(1600);
    EXPECT_TRUE(fs::is_regular_file(UserPath()));
    // Not modified after the first start, because the built file has already been written.
    EXPECT_FALSE(settings->IsModified());
    const auto saved = ReadBack();
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"Ini.IntelFirst", "true"},  // user_intel.zarn ran, then the default file
        {"Ini.Edition", "\"plain\""},
        {"Ini.Config.Sound.Volume.Bgm", "40"},
        {"Ini.Config.Locale.Language", "\"Ja\""},
        {"Ini.Windows.Width", "1280"},    // a 1600-wide screen keeps the default file's size
        {"Ini.Windows.Height", "720"},
        {"Ini.Windows.VirtualFullScreen", "true"},
        {"Ini.Windows.Initialized", "true"},
        {"Ini.Windows.DisableDirectX9Ex", "false"},
        {"Ini.Windows.DisableMemoryOptimize", "false"},
        {"Ini.FrameKeep", "60"},
        {"Ini.Config.Screen.InterfaceSize", "2"},
        {"Ini.Config.Simple.DrawLevel", "5"},
        {"Ini.Config.Draw.ShaderLevel", "1"},  // the Draw keys are those of level 3
        {"Ini.Config.Draw.Function.Blur", "true"},
        {"Ini.Config.Draw.Function.Bloom", "false"},
        {"Ini.Config.Draw.Shadow.Quality", "\"middle\""},
        {"Ini.Config.Draw.Display.DitailModelNum", "12"},
        {"Ini.Config.Draw.Function.AmbientOcclusion", "nil"},
        {"Ini.ConfigR.ConfigId_057", "50"},
        {"Ini.ConfigR.ConfigId_058", "80"},
        {"Ini.ConfigR.ConfigId_059", "80"},
        {"Ini.ConfigR.ConfigId_060", "70"},
        {"Ini.ConfigR.ConfigId_061", "1"},
        {"Ini.Version", "70006"},
        {"Ini.DataDownload", "0"},
        {"Ini.IsNC", "false"},
        {"Ini.Login.Account", "\"\""},
        {"Ini.Login.Password", "\"\""},
        {"Ini.Login.SavePassword", "false"},
        {"Ini.Config.OpenIDKind", "0"},
    };
    // Every key is checked in both places, so the file and memory must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(saved->Find(c.path)), c.expected) << c.path << " in the file";
        EXPECT_EQ(Memory(c.path), c.expected) << c.path << " in memory";
    }
}

TEST_F(SettingsStore, ResetKeepsLoginDataAndOpenIdChoiceAndSizesTheWindowForTheScreen)
{
    const struct {
        int screenWidth;
        int width;
        int height;
    } cases[] = {
        {1600, 1280, 720},
        {1919, 1280, 720},
        {1920, 1920, 1080},
        {3840, 1920, 1080},
        {0, 1920, 1080},  // unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        // A fresh store each round, so the hunter2 found later can only come from this round's
        // user file.
        store = std::make_shared<MemoryCredentialStore>();
        // These lines put a clear-text password into Ini.Login. Loading moves it into the store
        // and blanks it in the table, as AClearTextPasswordFromAnOlderLauncherLeavesTheFile shows.
        WriteUser(kUserFile + "Ini.Windows.Width = 2560\nIni.Windows.Height = 1440\n"
                              "Ini.Login = { Account = 'player', Password = 'hunter2', SaveAccount = true,"
                              " SavePassword = true }\nIni.Config.OpenIDKind = 2\n");
        UserSettings& s = Load(c.screenWidth);
        // An unsaved change that the reset must discard, leaving level 5.
        s.WriteInt("Ini.Config.Simple.DrawLevel", 6);
        s.ResetToDefaults();

        // ResetToDefaults saves as well: the flag is clear and ReadBack below sees the new width.
        EXPECT_FALSE(s.IsModified());
        EXPECT_EQ(Memory("Ini.Edition"), "\"plain\"");
        EXPECT_EQ(Memory("Ini.Mine"), "nil") << "the default file replaced the table";
        EXPECT_EQ(Memory("Ini.Config.Simple.DrawLevel"), "5");
        EXPECT_EQ(s.ReadInt(SettingKeys::kWindowWidth), c.width);
        EXPECT_EQ(s.ReadInt(SettingKeys::kWindowHeight), c.height);
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kAccount)), "\"player\"");
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"hunter2\"");
        EXPECT_EQ(Describe(store->Load(UserSettings::kPasswordStoreAccount)), "\"hunter2\"");
        EXPECT_TRUE(s.ReadBool(SettingKeys::kSaveAccount));
        EXPECT_TRUE(s.ReadBool(SettingKeys::kSavePassword));
        EXPECT_EQ(s.ReadInt(SettingKeys::kOpenIdKind), 2);

        const auto saved = ReadBack();
        EXPECT_EQ(Describe(saved->Find("Ini.Login.Account")), "\"player\"");
        // The file keeps the account but never the password, which stays only in the store.
        EXPECT_EQ(Describe(saved->Find("Ini.Login.Password")), "\"\"");
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.Width")), std::to_string(c.width));
        EXPECT_EQ(ReadWholeFile(UserPath()).find("hunter2"), std::string::npos);
    }
}

TEST_F(SettingsStore, OnlyAMissingOrZeroDrawLevelResetsTheFile)
{
    const struct {
        std::string content;
        bool reset;
        const char* level;
    } cases[] = {
        {kUserFile + "Ini.Config.Simple.DrawLevel = 0\n", true, "5"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = nil\n", true, "5"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = 0.5\n", true, "5"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = -3\n", true, "5"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = '4'\n", true, "5"},
        {"Ini = { broken", true, "5"},
        {"", true, "5"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = 1\n", false, "1"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = 6\n", false, "6"},
        {kUserFile + "Ini.Config.Simple.DrawLevel = 9\n", false, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        WriteUser(c.content);
        Load();
        // Mine exists only in kUserFile and Edition only in the default file, so together they
        // show which file ended up in memory.
        EXPECT_EQ(Memory("Ini.Mine"), c.reset ? "nil" : "true");
        EXPECT_EQ(Memory("Ini.Edition"), c.reset ? "\"plain\"" : "nil");
        EXPECT_EQ(Describe(ReadBack()->Find("Ini.Config.Simple.DrawLevel")), c.level);
    }
}

TEST_F(SettingsStore, TheWindowCheckRunsOnlyOnFilesNotYetInitialised)
{
    const struct {
        const char* lines;
        int screenWidth;
        const char* width;
        const char* height;
        const char* fullScreen;
        const char* virtualFullScreen;
    } cases[] = {
        {"Ini.Windows = { Initialized = false, Width = 1024, Height = 768 }", 1600, "1920", "1080", "nil", "nil"},
        {"Ini.Windows = { Initialized = false, Width = 1024, Height = 768 }", 3840, "1920", "1080", "nil", "nil"},
        {"Ini.Windows = { Width = 1024, Height = 768 }", 1600, "1920", "1080", "nil", "nil"},
        {"Ini.Windows = { Initialized = false }", 1600, "1920", "1080", "nil", "nil"},
        {"Ini.Windows = { Initialized = false, Width = 1920, Height = 1081 }", 1600, "1920", "1080", "nil", "nil"},
        {"Ini.Windows = { Initialized = false, Width = 1600, Height = 900 }", 3840, "1600", "900", "nil", "nil"},
        {"Ini.Windows = { Initialized = false, Width = 3840, Height = 2160 }", 1600, "3840", "2160", "nil", "nil"},
        {"Ini.Windows = { Initialized = true, Width = 1024, Height = 768 }", 3840, "1024", "768", "nil", "nil"},
        {"Ini.Windows = { Initialized = false, Width = 1280, Height = 720, FullScreen = true,"
         " VirtualFullScreen = false }", 1600, "1280", "720", "false", "true"},
        {"Ini.Windows = { Initialized = true, Width = 1280, Height = 720, FullScreen = true,"
         " VirtualFullScreen = false }", 1600, "1280", "720", "true", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteUser(kUserFile + c.lines + "\n");
        Load(c.screenWidth);
        const auto saved = ReadBack();
        EXPECT_EQ(Memory("Ini.Mine"), "true") << "not a reset";
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.Width")), c.width);
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.Height")), c.height);
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.FullScreen")), c.fullScreen);
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.VirtualFullScreen")), c.virtualFullScreen);
        // Every case ends initialised, so the check does not run again on the next load.
        EXPECT_EQ(Describe(saved->Find("Ini.Windows.Initialized")), "true");
    }
}

TEST_F(SettingsStore, VolumesMigrateIntoTheGamesCopies)
{
    const struct {
        const char* lines;
        std::vector<int> copies;  // 057 to 061
    } cases[] = {
        {"Ini.ConfigR = { ConfigId_057 = 0, ConfigId_061 = 1 }\nIni.Config.Sound.Volume = { Bgm = 35 }",
         {35, 0, 0, 0, 1}},
        {"Ini.ConfigR = { ConfigId_057 = 0 }\nIni.Config.Sound.Volume = { Bgm = 0 }", {0, 0, 0, 0, 0}},
        {"Ini.ConfigR = nil\nIni.Config.Sound.Volume = { Bgm = 11, Se = 22, Voice = 33, Movie = 44 }",
         {11, 22, 33, 44, 0}},
        {"Ini.ConfigR = { ConfigId_057 = 60, ConfigId_058 = 70, ConfigId_059 = 80, ConfigId_060 = 90 }\n"
         "Ini.Config.Sound.Volume = { Bgm = 35, Se = 35, Voice = 35, Movie = 35 }",
         {60, 70, 80, 90, 0}},
        {"Ini.ConfigR = nil\nIni.Config.Sound.Volume = { Bgm = 150, Se = -5, Voice = '40', Movie = 12.7 }",
         {100, 0, 0, 12, 0}},
        {"Ini.ConfigR = { ConfigId_061 = 0 }\nIni.Config.Sound.Play = { Surround = true }", {30, 30, 30, 30, 1}},
        {"Ini.ConfigR = { ConfigId_061 = 0 }\nIni.Config.Sound.Play = { Surround = false }", {30, 30, 30, 30, 0}},
        {"Ini.ConfigR = { ConfigId_061 = 1 }\nIni.Config.Sound.Play = { Surround = false }", {30, 30, 30, 30, 1}},
        {"Ini.ConfigR = { ConfigId_061 = 5 }\nIni.Config.Sound.Play = { Surround = false }", {30, 30, 30, 30, 5}},
    };
    const char* keys[] = {"Ini.ConfigR.ConfigId_057", "Ini.ConfigR.ConfigId_058", "Ini.ConfigR.ConfigId_059",
                          "Ini.ConfigR.ConfigId_060", "Ini.ConfigR.ConfigId_061"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteUser(kUserFile + c.lines + "\n");
        Load();
        const auto saved = ReadBack();
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(Describe(saved->Find(keys[i])), std::to_string(c.copies[i])) << keys[i];
    }
}

TEST_F(SettingsStore, AnOlderVersionKeepsItsDataChoiceUnlessItHasNone)
{
    const struct {
        const char* lines;
        const char* dataDownload;
    } cases[] = {
        {"Ini.Version = 60000", "1"},
        {"Ini.Version = nil", "0"},
        {"Ini.Version = 0", "0"},
        {"Ini.Version = '60000'", "0"},
        {"Ini.Version = 70006", "1"},
        {"Ini.Version = 99999", "1"},
        {"Ini.Version = 60000\nIni.Config.Simple.DrawLevel = 0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteUser(kUserFile + c.lines + "\n");
        Load();
        const auto saved = ReadBack();
        EXPECT_EQ(Describe(saved->Find("Ini.DataDownload")), c.dataDownload);
        EXPECT_EQ(Describe(saved->Find("Ini.Version")), "70006");
    }
}

TEST_F(SettingsStore, TypedReadsTakeOnlyTheirOwnTypeAndClampNumbers)
{
    WriteUser(kUserFile +
              "Ini.Test = { Number = 12.9, Negative = -12.9, Big = 5000, Text = 'text', Numeric = '12',"
              " Yes = true, No = false, One = 1, Table = {} }\n");
    UserSettings& s = Load();
    const struct {
        const char* what;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"absent number, 0 outside the range", std::to_string(s.ReadInt("Ini.Test.Missing", 640, 3840)), "0"},
        {"number above the range", std::to_string(s.ReadInt("Ini.Test.Big", 640, 3840)), "3840"},
        {"number below the range", std::to_string(s.ReadInt("Ini.Test.Number", 640, 3840)), "640"},
        {"fraction", std::to_string(s.ReadInt("Ini.Test.Number", 0, 100)), "12"},
        {"negative fraction", std::to_string(s.ReadInt("Ini.Test.Negative", -100, 100)), "-12"},
        {"numeric string", std::to_string(s.ReadInt("Ini.Test.Numeric", 0, 100)), "0"},
        {"boolean as number", std::to_string(s.ReadInt("Ini.Test.Yes", 0, 100)), "0"},
        {"below a non-table", std::to_string(s.ReadInt("Ini.Test.Number.Inner", 0, 100)), "0"},
        {"true", s.ReadBool("Ini.Test.Yes") ? "true" : "false", "true"},
        {"false", s.ReadBool("Ini.Test.No") ? "true" : "false", "false"},
        {"number as boolean", s.ReadBool("Ini.Test.One") ? "true" : "false", "false"},
        {"string as boolean", s.ReadBool("Ini.Test.Text") ? "true" : "false", "false"},
        {"absent boolean", s.ReadBool("Ini.Test.Missing") ? "true" : "false", "false"},
        {"string", Describe(s.ReadString("Ini.Test.Text")), "\"text\""},
        {"number as string", Describe(s.ReadString("Ini.Test.Number")), "none"},
        {"absent string", Describe(s.ReadString("Ini.Test.Missing")), "none"},
        {"table is a key", s.HasKey("Ini.Test.Table") ? "true" : "false", "true"},
        {"false is a key", s.HasKey("Ini.Test.No") ? "true" : "false", "true"},
        {"absent is no key", s.HasKey("Ini.Test.Missing") ? "true" : "false", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(SettingsStore, ShaderLevelFallsBackToTheOlderBoolean)
{
    UserSettings& s = Load();
    const struct {
        const char* level;
        const char* quality;
        std::optional<int> expected;
    } cases[] = {
        {"2", "false", 2}, {"5", "nil", 2},      {"-1", "nil", 0},   {"nil", "true", 1},
        {"nil", "false", 0}, {"nil", "nil", std::nullopt}, {"'2'", "true", 1}, {"nil", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string lines = std::string("Ini.Config.Draw.ShaderLevel = ") + c.level +
                                  "\nIni.Config.Draw.ShaderQuality = " + c.quality + "\n";
        // Runs on the live context and sets both keys each time, so no case inherits the previous
        // one's values.
        ASSERT_EQ(s.ScriptContext()->RunBuffer(lines.data(), lines.size(), "case"), Script::kSucceeded);
        EXPECT_EQ(s.ReadShaderLevel(), c.expected) << lines;
    }
}

TEST_F(SettingsStore, WritesMarkTheSettingsModifiedUntilSavedOrReloaded)
{
    WriteUser(kUserFile);
    UserSettings& s = Load();
    EXPECT_FALSE(s.IsModified());

    // Writing creates the missing New and Deep tables along the path.
    s.WriteInt("Ini.New.Deep.Number", 3);
    EXPECT_TRUE(s.IsModified());
    EXPECT_EQ(s.ReadInt("Ini.New.Deep.Number", 0, 10), 3);
    EXPECT_TRUE(s.SaveSettings());
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(Describe(ReadBack()->Find("Ini.New.Deep.Number")), "3");

    s.WriteBool("Ini.Windows.Initialized", false);
    EXPECT_TRUE(s.IsModified());
    // Reloading drops the unsaved Initialized = false, so the file still reads as initialised and
    // its width of 1600 stays.
    s.LoadSettings();
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(s.ReadBool(SettingKeys::kWindowInitialized)) << "unsaved changes are dropped";
    EXPECT_EQ(s.ReadInt(SettingKeys::kWindowWidth), 1600) << "so the window check did not run";

    s.WriteString("Ini.New.Text", "words");
    EXPECT_TRUE(s.IsModified());
    EXPECT_EQ(Describe(s.ReadString("Ini.New.Text")), "\"words\"");
}

TEST_F(SettingsStore, DrawPresetsWriteTheirLevelAndOnlyTheTopLevelWritesTheExtras)
{
    WriteUser(kUserFile + "Ini.Config.Draw = { Function = { AmbientOcclusion = false, Vignetting = true,"
                          " EdgeLight = false, ColorToneCurve = false }, Display = { CameraLight = 7 } }\n");
    UserSettings& s = Load();
    // The user file's values for the keys only level 6 writes. Levels below 6 must leave them
    // exactly as loaded.
    const std::vector<std::pair<std::string, std::string>> untouchedExtras = {
        {"Function.AmbientOcclusion", "false"}, {"Function.Vignetting", "true"}, {"Function.EdgeLight", "false"},
        {"Display.CameraLight", "7"}, {"Function.ColorToneCurve", "false"}};
    const struct {
        int level;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {1, {{"ShaderLevel", "0"}, {"Function.Reflection", "false"}, {"TextureResolution", "0"},
             {"Shadow.Quality", "\"low\""}, {"Function.AntiAliasing", "false"}, {"Display.DitailModelNum", "5"},
             {"Display.ShadowQuality", "1"}}},
        {2, {{"ShaderLevel", "1"}, {"Function.Reflection", "true"}, {"Function.Blur", "false"},
             {"Shadow.Quality", "\"low\""}, {"Display.ReflectionQuality", "2"}, {"Display.DitailModelNum", "5"}}},
        {3, {{"Function.Blur", "true"}, {"Function.LightEffect", "true"}, {"Function.Bloom", "false"},
             {"Shadow.Quality", "\"middle\""}, {"Display.DitailModelNum", "12"}, {"Function.AntiAliasing", "true"}}},
        {4, {{"Function.Bloom", "true"}, {"Function.LightShaft", "true"}, {"Function.Depth", "true"},
             {"Function.LightGeoGraphy", "false"}, {"TextureResolution", "1"}, {"Display.DitailModelNum", "20"},
             {"Display.ShadowQuality", "4"}}},
        {5, {{"ShaderLevel", "1"}, {"TextureResolution", "2"}, {"Shadow.Quality", "\"high\""},
             {"Function.LightGeoGraphy", "true"}, {"Display.DitailModelNum", "30"},
             {"Display.ReflectionQuality", "5"}}},
        {6, {{"ShaderLevel", "2"}, {"Function.AmbientOcclusion", "true"}, {"Function.Vignetting", "false"},
             {"Function.EdgeLight", "true"}, {"Display.CameraLight", "50"}, {"Function.ColorToneCurve", "true"}}},
    };
    // Levels run in order on one object, and each case lists only some of the keys that level
    // writes, checked over the previous level's values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        s.ApplyDrawPreset(c.level);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(Memory("Ini.Config.Draw." + key), value) << key;
        if (c.level < 6) {
            for (const auto& [key, value] : untouchedExtras)
                EXPECT_EQ(Memory("Ini.Config.Draw." + key), value) << key;
        }
        EXPECT_EQ(Memory("Ini.Config.Simple.DrawLevel"), "4") << "the caller writes the level";
    }
    // Level 6 ran last and wrote ShaderLevel 2. Because 0 and 7 write nothing, that value is still
    // there afterwards.
    for (int level : {0, 7}) {
        s.ApplyDrawPreset(level);
        EXPECT_EQ(Memory("Ini.Config.Draw.ShaderLevel"), "2") << "level " << level << " writes nothing";
    }
}

TEST_F(SettingsStore, TheEditionPicksItsDefaultFile)
{
    WriteScript("user_default_ttt.zarn", DefaultFile("ttt"));
    WriteScript("user_default_mmm.zarn", DefaultFile("mmm"));
    WriteScript("user_default_ppp.zarn", DefaultFile("ppp"));
    const struct {
        SettingsEdition edition;
        const char* expected;
    } cases[] = {
        {{false, false, false, false}, "\"plain\""},
        {{true, false, false, false}, "\"ttt\""},
        {{false, true, false, false}, "\"mmm\""},
        {{false, false, true, true}, "\"ppp\""},
        {{true, true, true, false}, "\"ttt\""},
        {{false, true, true, false}, "\"mmm\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Removing the user file makes each load a first start, which reads the edition's default
        // file.
        fs::remove(UserPath());
        Load(1600, c.edition);
        EXPECT_EQ(Memory("Ini.Edition"), c.expected);
        EXPECT_EQ(Memory("Ini.IsNC"), c.edition.noCheck ? "true" : "false");
    }

    // Without its default file the reset still writes its own values.
    fs::remove(UserPath());
    fs::remove(launcher + "/data/win32/script/user_default_ppp.zarn");
    Load(1600, {false, false, true, false});
    const auto saved = ReadBack();
    // user_intel.zarn still ran, but without ppp's default file no Edition is set. The fixed
    // values below are written anyway.
    EXPECT_EQ(Memory("IntelRan"), "true");
    EXPECT_EQ(Describe(saved->Find("Ini.Edition")), "nil");
    EXPECT_EQ(Describe(saved->Find("Ini.Config.Simple.DrawLevel")), "5");
    EXPECT_EQ(Describe(saved->Find("Ini.ConfigR.ConfigId_057")), "50");
    EXPECT_EQ(Describe(saved->Find("Ini.Windows.VirtualFullScreen")), "true");
}

TEST_F(SettingsStore, ExportLeavesCredentialsOutOfTheFileOnly)
{
    WriteUser(kUserFile + "Ini.Login = { Account = 'player', SaveAccount = true, SavePassword = true }\n");
    UserSettings& s = Load();
    s.WriteString(SettingKeys::kPassword, "hunter2");
    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified);
        // The first round exports with an unsaved password; the second saves first. Either way,
        // exporting leaves the flag and memory untouched.
        if (!modified)
            s.SaveSettings();
        ASSERT_EQ(s.IsModified(), modified);
        EXPECT_TRUE(s.ExportSettings());
        EXPECT_EQ(s.IsModified(), modified);
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kAccount)), "\"player\"");
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"hunter2\"");

        const auto exported = ReadBack(UserSettings::kExportFileName);
        // The export blanks Account and Password but keeps SaveAccount and keys such as Mine.
        // Neither credential appears anywhere in its text.
        EXPECT_EQ(Describe(exported->Find("Ini.Login.Account")), "\"\"");
        EXPECT_EQ(Describe(exported->Find("Ini.Login.Password")), "\"\"");
        EXPECT_EQ(Describe(exported->Find("Ini.Login.SaveAccount")), "true");
        EXPECT_EQ(Describe(exported->Find("Ini.Mine")), "true");
        const std::string text = ReadWholeFile(data + "/" + UserSettings::kExportFileName);
        EXPECT_EQ(text.find("player"), std::string::npos);
        EXPECT_EQ(text.find("hunter2"), std::string::npos);
        // Exporting also leaves a log folder in the data folder.
        EXPECT_TRUE(fs::is_directory(data + "/log"));
    }

    // Importing brings back the exported values, empty credentials included,
    // and leaves the modified flag alone.
    s.ScriptContext()->Find("Ini.Windows.Width")->SetInteger(2560);
    // Changes made behind the store's back: the width and a new key. Both must give way to the
    // exported table.
    s.ScriptContext()->Find("Ini.Added")->SetBoolean(true);
    EXPECT_TRUE(s.ImportSettings());
    EXPECT_FALSE(s.IsModified());
    EXPECT_EQ(s.ReadInt(SettingKeys::kWindowWidth), 1600);
    EXPECT_EQ(Memory("Ini.Added"), "nil");
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kAccount)), "\"\"");
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"\"");
    // The second round saved hunter2. The empty imported password does not reach the store until
    // the next save.
    EXPECT_EQ(Describe(store->Load(UserSettings::kPasswordStoreAccount)), "\"hunter2\"") << "not saved yet";
}

// The settings dialog imports into memory; "leave without saving" reloads the
// file. The saved password must come back with everything else, and go only
// when the player saves the imported settings.
TEST_F(SettingsStore, AnImportedPasswordReachesTheStoreOnlyWhenSaved)
{
    WriteUser(kUserFile + "Ini.Login = { Account = 'player', SaveAccount = true, SavePassword = true }\n");
    UserSettings& s = Load();
    s.WriteString(SettingKeys::kPassword, "hunter2");
    ASSERT_TRUE(s.SaveSettings());
    ASSERT_TRUE(s.ExportSettings());

    ASSERT_TRUE(s.ImportSettings());
    // The import empties the password in memory only. Reloading then brings back the account and
    // hunter2, and the store still holds it.
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"\"");
    s.LoadSettings();
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kAccount)), "\"player\"");
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"hunter2\"");
    EXPECT_EQ(Describe(store->Load(UserSettings::kPasswordStoreAccount)), "\"hunter2\"");

    ASSERT_TRUE(s.ImportSettings());
    ASSERT_TRUE(s.SaveSettings());
    // Saving the imported settings removes the entry, so the next run reads an empty password.
    EXPECT_EQ(store->Load(UserSettings::kPasswordStoreAccount), std::nullopt);
    EXPECT_EQ(Describe(Load().ReadString(SettingKeys::kPassword)), "\"\"");
}

TEST_F(SettingsStore, AnImportReplacesTheSavedPasswordOnlyWhenItSetsOne)
{
    const struct {
        const char* content;
        std::optional<std::string> stored;
        const char* table;
    } cases[] = {
        {"Ini.Windows.Width = 1280\n", "hunter2", "\"\""},
        {"Ini.Login.Password = 'typed'\n", "typed", "\"\""},
        {"Ini.Login.Password = ''\n", std::nullopt, "\"\""},
        {"Ini.Login = { Account = 'other' }\n", "hunter2", "nil"},
        {"Ini.Login.Password = 1234\n", "1234", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        store = std::make_shared<MemoryCredentialStore>();
        WriteUser(kUserFile);
        UserSettings& s = Load();
        s.WriteString(SettingKeys::kPassword, "hunter2");
        ASSERT_TRUE(s.SaveSettings());
        dir.WriteFile(std::string("documents/ZARN/") + UserSettings::kExportFileName, c.content);
        EXPECT_TRUE(s.ImportSettings());
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), Describe(c.stored.value_or("")));
        EXPECT_EQ(Memory("Ini.Login.Password"), c.table);
        // Whatever the file says, the store changes only when SaveSettings runs.
        EXPECT_EQ(Describe(store->Load(UserSettings::kPasswordStoreAccount)), "\"hunter2\"") << "until saved";
        ASSERT_TRUE(s.SaveSettings());
        EXPECT_EQ(store->Load(UserSettings::kPasswordStoreAccount), c.stored);
    }
}

TEST_F(SettingsStore, ImportFailsOnAMissingOrBrokenFile)
{
    WriteUser(kUserFile);
    UserSettings& s = Load();
    const struct {
        const char* what;
        std::optional<std::string> content;
    } cases[] = {
        {"missing", std::nullopt},
        {"syntax error", "Ini = {"},
        {"runtime error", "Ini.Windows.Width = 2560\nerror('stop')\n"},
    };
    for (const auto& c : cases) {
        // Each case starts without an export file; the missing case adds none.
        fs::remove(data + "/" + UserSettings::kExportFileName);
        if (c.content)
            dir.WriteFile(std::string("documents/ZARN/") + UserSettings::kExportFileName, *c.content);
        EXPECT_FALSE(s.ImportSettings()) << c.what;
    }
}

TEST_F(SettingsStore, TheGamesOwnKeysSurviveLoadChangeAndSave)
{
    WriteUser("Ini = {\n"
              "    Windows = { Width = 1600, Height = 900, Initialized = true, GameOnly = 'keep' },\n"
              "    Config = { Simple = { DrawLevel = 4 },\n"
              "        Game = { Ratio = 0.75, Negative = -12, List = { 'a', 'b', 3 }, ['with space'] = 'x',\n"
              "                 Quote = 'say \"hi\"\\nnext', Flag = false, Deep = { Deeper = { Deepest = 7 } } } },\n"
              "    Version = 70006,\n"
              "    Game = { ['1'] = 'string key', [2] = 'number key', [-1.5] = 'fraction key' },\n"
              "    ['end'] = 'reserved word',\n"
              "}\n");
    // Each check is run as an assert in the read-back context. A false check raises an error, and
    // RunBuffer then reports failure.
    const char* checks[] = {
        "Ini.Windows.GameOnly == 'keep'",
        "Ini.Config.Game.Ratio == 0.75",
        "Ini.Config.Game.Negative == -12",
        "Ini.Config.Game.List[1] == 'a' and Ini.Config.Game.List[2] == 'b' and Ini.Config.Game.List[3] == 3",
        "Ini.Config.Game['with space'] == 'x'",
        "Ini.Config.Game.Quote == 'say \"hi\"\\nnext'",
        "Ini.Config.Game.Flag == false",
        "Ini.Config.Game.Deep.Deeper.Deepest == 7",
        "Ini.Game['1'] == 'string key' and Ini.Game[2] == 'number key' and Ini.Game[-1.5] == 'fraction key'",
        "Ini['end'] == 'reserved word'",
    };
    UserSettings& s = Load();
    // One changed key forces a full rewrite, and every entry the store does not know must come
    // through it unchanged.
    s.WriteInt(SettingKeys::kWindowWidth, 2560);
    ASSERT_TRUE(s.SaveSettings());
    const auto saved = ReadBack();
    for (const std::string check : checks) {
        const std::string chunk = "assert(" + check + ")";
        EXPECT_EQ(saved->RunBuffer(chunk.data(), chunk.size(), "check"), Script::kSucceeded) << check;
    }
    EXPECT_EQ(Describe(saved->Find("Ini.Windows.Width")), "2560");
}

TEST_F(SettingsStore, AFailedSaveLeavesTheOldFileAsItWas)
{
    enum class Fault { TemporaryNameTaken, FileSizeLimit };
    for (const Fault fault : {Fault::TemporaryNameTaken, Fault::FileSizeLimit}) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteUser(kUserFile);
        UserSettings& s = Load();
        const std::string before = ReadWholeFile(UserPath());
        s.WriteInt(SettingKeys::kWindowWidth, 2560);
        {
            // The limit lives only inside this block, so the reads after it run without it.
            std::optional<testsupport::FileSizeLimit> limit;
            if (fault == Fault::TemporaryNameTaken)
                fs::create_directory(UserPath() + "#");
            else
                limit.emplace(16);
            EXPECT_FALSE(s.SaveSettings());
        }
        // The flag is cleared even though the save failed.
        EXPECT_FALSE(s.IsModified());
        EXPECT_EQ(ReadWholeFile(UserPath()), before);
        if (fault == Fault::FileSizeLimit) {
            EXPECT_FALSE(fs::exists(UserPath() + "#")) << "the partial file is removed";
        }
        // Removes the blocking folder, so the next round starts clean.
        fs::remove_all(UserPath() + "#");
    }
}

TEST_F(SettingsStore, SavingCreatesTheDataFolderButNotItsParents)
{
    const struct {
        std::string folder;
        bool saved;
    } cases[] = {
        {dir / "documents/New", true},
        {dir / "missing/New", false},
    };
    for (const auto& c : cases) {
        data = c.folder;
        Load();
        EXPECT_EQ(fs::is_regular_file(data + "/user.zarn"), c.saved) << c.folder;
        EXPECT_EQ(settings->SaveSettings(), c.saved) << c.folder;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(SettingsStore, PasswordsStayInTheCredentialStore)
{
    WriteUser(kUserFile);
    UserSettings& s = Load();
    s.WriteString(SettingKeys::kPassword, "hunter2");
    EXPECT_TRUE(s.IsModified());
    // The table holds an empty password while ReadString returns the real one.
    EXPECT_EQ(Memory("Ini.Login.Password"), "\"\"");
    EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), "\"hunter2\"");
    EXPECT_EQ(store->Load(UserSettings::kPasswordStoreAccount), std::nullopt) << "not saved yet";
    ASSERT_TRUE(s.SaveSettings());
    EXPECT_EQ(Describe(store->Load(UserSettings::kPasswordStoreAccount)), "\"hunter2\"");
    EXPECT_EQ(ReadWholeFile(UserPath()).find("hunter2"), std::string::npos);

    // Another launcher run reads it back through the store.
    UserSettings& next = Load();
    EXPECT_EQ(Describe(next.ReadString(SettingKeys::kPassword)), "\"hunter2\"");
    // HasKey is true for the password path even though the file holds no password text.
    EXPECT_TRUE(next.HasKey(SettingKeys::kPassword.path));

    // A value put into the table behind the store's back is moved on saving.
    next.ScriptContext()->Find(SettingKeys::kPassword.path)->SetString("typed");
    ASSERT_TRUE(next.SaveSettings());
    EXPECT_EQ(ReadWholeFile(UserPath()).find("typed"), std::string::npos);
    EXPECT_EQ(Describe(next.ReadString(SettingKeys::kPassword)), "\"typed\"");

    // Emptied and left without saving, it is still there; saved, it is gone.
    next.WriteString(SettingKeys::kPassword, "");
    EXPECT_EQ(Describe(next.ReadString(SettingKeys::kPassword)), "\"\"");
    // The empty password was never saved, so reloading brings back "typed". Only saving an empty
    // password removes the entry.
    next.LoadSettings();
    EXPECT_EQ(Describe(next.ReadString(SettingKeys::kPassword)), "\"typed\"");
    next.WriteString(SettingKeys::kPassword, "");
    ASSERT_TRUE(next.SaveSettings());
    EXPECT_EQ(store->Load(UserSettings::kPasswordStoreAccount), std::nullopt);
    EXPECT_EQ(Describe(next.ReadString(SettingKeys::kPassword)), "\"\"");
}

TEST_F(SettingsStore, AClearTextPasswordFromAnOlderLauncherLeavesTheFile)
{
    const struct {
        const char* what;
        std::shared_ptr<CredentialStore> store;
        const char* readBack;
    } cases[] = {
        {"store takes it", std::make_shared<MemoryCredentialStore>(), "\"hunter2\""},
        {"store refuses it", std::make_shared<RefusingStore>(), "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store = c.store;
        WriteUser(kUserFile + "Ini.Login = { Account = 'player', Password = 'hunter2', SavePassword = true }\n");
        UserSettings& s = Load();
        // If the store refuses, the password reads as empty, yet it is still gone from both the
        // table and the file.
        EXPECT_EQ(Describe(s.ReadString(SettingKeys::kPassword)), c.readBack);
        EXPECT_EQ(Memory("Ini.Login.Password"), "\"\"");
        // Read straight after loading, with no SaveSettings, so the load itself rewrote the file
        // without the password.
        const std::string text = ReadWholeFile(UserPath());
        EXPECT_EQ(text.find("hunter2"), std::string::npos);
        // The rewrite keeps the account name.
        EXPECT_NE(text.find("player"), std::string::npos);
        EXPECT_TRUE(s.ExportSettings());
        EXPECT_EQ(ReadWholeFile(data + "/" + UserSettings::kExportFileName).find("hunter2"), std::string::npos);
    }
}

TEST_F(SettingsStore, LanguageCodesMatchExactly)
{
    UserSettings& s = Load();
    const struct {
        const char* value;
        int index;
    } cases[] = {
        {"'Ja'", 0}, {"'Am'", 1}, {"'Gb'", 2}, {"'Ko'", 7}, {"'Tw'", 9}, {"'Th'", 11},
        {"'tw'", 0}, {"'TW'", 0}, {"'Tw '", 0}, {"''", 0}, {"nil", 0},  {"9", 0},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("Ini.Config.Locale.Language = ") + c.value;
        ASSERT_EQ(s.ScriptContext()->RunBuffer(line.data(), line.size(), "case"), Script::kSucceeded);
        EXPECT_EQ(s.LanguageIndex(), c.index) << c.value;
    }
}

// Players share their files and patch lists deliver the default files: only
// the tables in them count, and a user.zarn that does not load is treated
// like a missing one.
TEST_F(SettingsStore, AHostileFileRunsNothingAndAFailedUserFileIsReset)
{
    const std::string marker = dir / "ran";
    const std::string run = "os.execute('touch " + marker + "')\n";
    // The default file also tries to run a command after its table, so the check covers default
    // files as well as user files.
    WriteScript("user_default.zarn", DefaultFile("plain") + run);
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"io.popen", "io.popen('touch " + marker + "'):close()\n" + kUserFile},
        {"failing metamethod", "Ini = setmetatable({}, { __index = function() " + run + " error('boom') end })\n"},
        {"os.execute after the table", kUserFile + run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUser(c.content);
        UserSettings& s = Load();
        // No case may create the marker file, whether while loading, resetting or importing.
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(Memory("Ini.Version"), "70006");
        // Every case ends with a saved file that loads on its own and reports version 70006.
        EXPECT_EQ(ReadBack()->Find("Ini.Version")->GetInteger(), 70006) << "the new file loads";
        const std::string text = ReadWholeFile(UserPath());
        EXPECT_EQ(text.find("touch"), std::string::npos) << text;

        dir.WriteFile(std::string("documents/ZARN/") + UserSettings::kExportFileName, c.content);
        // Importing the same content fails, and nothing runs then either.
        EXPECT_FALSE(s.ImportSettings());
        EXPECT_FALSE(fs::exists(marker));
        // Clears a marker left by a failed check, so the next case starts without it.
        fs::remove(marker);
    }
    // Up to the failing line the file counts, as for any broken file; before
    // it nothing did, so the defaults were loaded.
    WriteUser(cases[0].content);
    // The popen line comes first, so nothing counted and the file was reset to level 5. In the
    // other file the command comes after the table, so its level 4 is kept.
    EXPECT_EQ(Load().ReadInt(SettingKeys::kDrawLevel.path, 0, 6), 5) << "reset";
    WriteUser(cases[2].content);
    EXPECT_EQ(Load().ReadInt(SettingKeys::kDrawLevel.path, 0, 6), 4) << "kept";
}
