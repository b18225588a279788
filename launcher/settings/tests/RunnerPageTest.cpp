// The Wine page's rules over a real registry file, real stand-in Wine and
// Proton folders and a real prefix folder; and how the dialog's save and
// leave carry its choices.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "settings/ConfigDialogLogic.h"
#include "settings/RunnerConfiguration.h"
#include "settings/RunnerPageLogic.h"
#include "settingstest/SettingsFolder.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/WindowsProgramBytes.h"

using platform::RunnerKind;
using settingstest::SettingsFolder;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// Where the runner choices are stored; a present RunnerKind value here shows that Save wrote.
constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";

// Each test gets its own temporary folder; pointing XDG_CONFIG_HOME into it puts the registry file
// there.
class RunnerPage : public ::testing::Test {
protected:
    void SetUp() override { environment.Set("XDG_CONFIG_HOME", dir / "config"); }

    // Programs by name as `installed` says; paths as they are on the disk,
    // in the test's folder only (this machine's own Wine is not ours).
    platform::ProgramFinder Finder()
    {
        // Paths under the test folder are looked up on disk; any other name comes from
        // `installed`, and an empty string means not found.
        return [this](const std::string& name) {
            if (name.starts_with(dir.Path() + "/"))
                return platform::FindProgram(name);
            const auto found = installed.find(name);
            return found == installed.end() ? std::string() : found->second;
        };
    }

    // Each call builds a new page that reads whatever is stored at that moment.
    RunnerPageLogic Logic() { return RunnerPageLogic(game, data, Finder()); }

    // The file gets a shell line and mode 0755 so the page can run it as a program.
    std::string Script(const std::string& path, const std::string& body)
    {
        const std::string written = dir.WriteFile(path, "#!/bin/sh\n" + body);
        ::chmod(written.c_str(), 0755);
        return written;
    }

    TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    std::string game = dir / "Zarn Orbit";
    std::string data = dir / "Documents/ZARN";
    std::map<std::string, std::string> installed;
};

}  // namespace

TEST_F(RunnerPage, DefaultsAndARoundTripThroughTheRegistryFile)
{
    RunnerPageLogic page = Logic();
    EXPECT_EQ(page.Settings().kind, RunnerKind::SystemWine);
    EXPECT_TRUE(page.Settings().esync && page.Settings().fsync);
    EXPECT_FALSE(page.Settings().gamemode || page.Settings().mangohud || page.Settings().dxvkHud);
    EXPECT_EQ(page.PrefixFolder(), PrefixFolder(game, data));
    // A page that only read the stored or default values reports no change.
    EXPECT_FALSE(page.IsModified());

    page.ChooseKind(RunnerKind::Proton);
    page.SetFolder("/opt/GE-Proton9");
    page.SetEsync(false);
    page.SetDxvkHud(true);
    page.SetGamemode(true);
    page.SetMangohud(true);
    page.SetLaunchCommand("taskset -c 0-3 %command%");
    page.SetVariables("DXVK_ASYNC=1\nMESA_GL_VERSION_OVERRIDE=4.6\n");
    EXPECT_TRUE(page.IsModified());
    // The setters only change the page; the registry file stays empty until Save.
    EXPECT_FALSE(platform::registry::ReadDword(kKey, "RunnerKind")) << "nothing stored before Save";

    ASSERT_TRUE(page.Save());
    EXPECT_FALSE(page.IsModified());
    // Proton is stored as 2; CustomWine is stored as 1 further down.
    EXPECT_EQ(platform::registry::ReadDword(kKey, "RunnerKind"), 2u);
    const platform::RunnerSettings stored = LoadRunnerSettings(game, data);
    EXPECT_EQ(stored.kind, RunnerKind::Proton);
    EXPECT_EQ(stored.folder, "/opt/GE-Proton9");
    EXPECT_FALSE(stored.esync);
    // fsync was never touched, so it keeps its default of true.
    EXPECT_TRUE(stored.fsync && stored.dxvkHud && stored.gamemode && stored.mangohud);
    EXPECT_EQ(stored.launchTemplate, "taskset -c 0-3 %command%");
    EXPECT_EQ(stored.extraVariables, "DXVK_ASYNC=1\nMESA_GL_VERSION_OVERRIDE=4.6\n");

    // A fresh page shows what was stored; Reload drops what was not.
    RunnerPageLogic again = Logic();
    EXPECT_EQ(again.Settings().folder, "/opt/GE-Proton9");
    again.ChooseKind(RunnerKind::CustomWine);
    again.SetFolder("/elsewhere");
    // Reload reads the stored values again, dropping the CustomWine kind and "/elsewhere".
    again.Reload();
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.Settings().kind, RunnerKind::Proton);
    EXPECT_EQ(LoadRunnerSettings(game, data).folder, "/opt/GE-Proton9");
}

TEST_F(RunnerPage, ChoicesThatWouldKeepTheGameFromStartingAreNotSaved)
{
    // The cases show the rules: a launch command is empty or holds %command% exactly once;
    // variables are NAME=value lines, where blank and # lines are allowed and a name may not start
    // with a digit.
    const struct {
        const char* command;
        const char* variables;
        bool valid;
    } cases[] = {
        {"", "", true},
        {"taskset -c 0-3 %command%", "A=1\n\n# a note\nB=two words", true},
        {"taskset -c 0-3", "", false},
        {"%command% %command%", "", false},
        {"", "NOT A VARIABLE", false},
        {"", "1A=x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " | " + c.variables);
        RunnerPageLogic page = Logic();
        page.SetLaunchCommand(c.command);
        page.SetVariables(c.variables);
        EXPECT_EQ(page.IsValid(), c.valid);
        EXPECT_EQ(page.Save(), c.valid);
        // An invalid save leaves the template at the empty default stored at the end of the
        // previous case.
        EXPECT_EQ(LoadRunnerSettings(game, data).launchTemplate, c.valid ? c.command : "");
        // Back to the defaults for the next case.
        page.SetLaunchCommand("");
        page.SetVariables("");
        ASSERT_TRUE(page.Save());
    }
}

TEST_F(RunnerPage, CheckTellsWhatTheChosenFolderHoldsAndItsVersion)
{
    // Answers only --version and exits with status 3 otherwise, so a check that ran without that
    // argument would get no version.
    Script("wine-9/bin/wine64", "[ \"$1\" = --version ] && echo 'wine-9.0 (Staging)' && exit 0\nexit 3\n");
    // Only bin/wine exists, and it is still found and asked for its version.
    Script("wine-only32/bin/wine", "echo wine-7.22\n");
    // A failing or silent --version still finds the program; only the version stays empty.
    Script("wine-broken/bin/wine64", "echo 'not a version'\nexit 1\n");
    Script("wine-silent/bin/wine64", "exit 0\n");
    fs::create_directories(dir / "empty");
    // The version file's second field, GE-Proton9-4, becomes the version; without the file
    // (Proton-plain) the version is empty.
    Script("GE-Proton9/proton", "exit 0\n");
    dir.WriteFile("GE-Proton9/version", "1712345678 GE-Proton9-4\n");
    Script("Proton-plain/proton", "exit 0\n");
    Script("system/wine64", "echo wine-8.0 '(Debian 8.0~repack-4)'\n");

    // In "empty folder" and "no folder", system wine is installed, yet the check still reports no
    // custom Wine, so a custom choice never falls back to it.
    const struct {
        const char* name;
        RunnerKind kind;
        std::string folder;
        bool systemWine;
        std::string program;
        std::string version;
        int text;
    } cases[] = {
        {"custom wine64", RunnerKind::CustomWine, dir / "wine-9", false, dir / "wine-9/bin/wine64", "wine-9.0 (Staging)",
         RunnerPageLogic::kFoundText},
        {"custom wine", RunnerKind::CustomWine, dir / "wine-only32", false, dir / "wine-only32/bin/wine", "wine-7.22",
         RunnerPageLogic::kFoundText},
        {"a failing --version", RunnerKind::CustomWine, dir / "wine-broken", false, dir / "wine-broken/bin/wine64", "",
         RunnerPageLogic::kFoundText},
        {"a silent --version", RunnerKind::CustomWine, dir / "wine-silent", false, dir / "wine-silent/bin/wine64", "",
         RunnerPageLogic::kFoundText},
        {"empty folder", RunnerKind::CustomWine, dir / "empty", true, "", "", RunnerPageLogic::kNoCustomWineText},
        {"no folder", RunnerKind::CustomWine, "", true, "", "", RunnerPageLogic::kNoCustomWineText},
        {"proton", RunnerKind::Proton, dir / "GE-Proton9", false, dir / "GE-Proton9/proton", "GE-Proton9-4",
         RunnerPageLogic::kFoundText},
        {"proton without version", RunnerKind::Proton, dir / "Proton-plain", false, dir / "Proton-plain/proton", "",
         RunnerPageLogic::kFoundText},
        {"not a proton folder", RunnerKind::Proton, dir / "wine-9", false, "", "", RunnerPageLogic::kNoProtonText},
        {"system wine", RunnerKind::SystemWine, "", true, dir / "system/wine64", "wine-8.0 (Debian 8.0~repack-4)",
         RunnerPageLogic::kFoundText},
        {"no system wine", RunnerKind::SystemWine, "", false, "", "", RunnerPageLogic::kNoWineText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installed.clear();
        // Only cases that ask for it see a system wine64 through the finder.
        if (c.systemWine)
            installed["wine64"] = dir / "system/wine64";
        RunnerPageLogic page = Logic();
        page.ChooseKind(c.kind);
        page.SetFolder(c.folder);
        // The page stores nothing before CheckRunner, so each case depends only on the kind, the
        // folder and `installed`.
        const RunnerPageLogic::Check check = page.CheckRunner();
        EXPECT_EQ(check.program, c.program);
        EXPECT_EQ(check.version, c.version);
        EXPECT_EQ(check.text, c.text);
    }
}

TEST_F(RunnerPage, AWineThatNeverAnswersIsFoundWithoutAVersion)
{
    // It also leaves a child behind; both go when the wait ends.
    Script("hung/bin/wine64", "sleep 60 &\necho \"$!\" > \"$(dirname \"$0\")/child\"\nexec sleep 60\n");
    RunnerPageLogic page = Logic();
    page.ChooseKind(RunnerKind::CustomWine);
    page.SetFolder(dir / "hung");
    // CheckRunner has to return well within the sleeps' 60 seconds for the assertions below to
    // run.
    const RunnerPageLogic::Check check = page.CheckRunner();
    EXPECT_EQ(check.program, dir / "hung/bin/wine64");
    EXPECT_EQ(check.version, "");
    EXPECT_EQ(check.text, RunnerPageLogic::kFoundText);
    std::string child = testsupport::ReadWholeFile(dir / "hung/bin/child");
    // Keeps only the first line, the bare process id.
    child = child.substr(0, child.find('\n'));
    ASSERT_FALSE(child.empty());
    // Ended, or a zombie waiting for whoever adopted it.
    EXPECT_TRUE(testsupport::Eventually([&] {
        const std::string stat = testsupport::ReadWholeFile("/proc/" + child + "/stat");
        // An empty read means the process is gone; ") Z" after the name in /proc stat is the
        // zombie state.
        return stat.empty() || stat.find(") Z") != std::string::npos;
    })) << "the version check's child still runs";
}

TEST_F(RunnerPage, WrappersAreOfferedWhenInstalled)
{
    for (const bool present : {false, true}) {
        installed.clear();
        if (present) {
            installed["gamemoderun"] = "/usr/bin/gamemoderun";
            installed["mangohud"] = "/usr/bin/mangohud";
        }
        RunnerPageLogic page = Logic();
        // Both wrappers are reported only when the finder knows their names.
        EXPECT_EQ(page.GamemodeInstalled(), present);
        EXPECT_EQ(page.MangohudInstalled(), present);
    }
}

TEST_F(RunnerPage, PageIsNeededOnlyForAWindowsGame)
{
    // The page depends only on what game/zarn.exe holds, not on its name.
    const struct {
        const char* name;
        std::string content;
        bool needed;
    } cases[] = {
        {"Windows program", testsupport::WindowsProgramBytes(), true},
        {"native program", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(57, '\0'), false},
        {"script", "#!/bin/sh\nexit 0\n", false},
        {"DOS header without PE", "MZ" + std::string(62, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("Zarn Orbit/zarn.exe", c.content);
        EXPECT_EQ(RunnerPageLogic::Needed(game), c.needed);
        // A trailing slash on the game folder gives the same answer.
        EXPECT_EQ(RunnerPageLogic::Needed(game + "/"), c.needed);
    }
    fs::remove(dir / "Zarn Orbit/zarn.exe");
    // With no program file at all, the page is not needed.
    EXPECT_FALSE(RunnerPageLogic::Needed(game));
}

TEST_F(RunnerPage, ResetRemovesOnlyThePrefixAndOnlyAfterYes)
{
    RunnerPageLogic page = Logic();
    const std::string prefix = page.PrefixFolder();
    // A sibling prefix folder in the same wine folder must survive the reset.
    const std::string other = data + "/wine/Other-0A1B2C3D";
    const auto fill = [&] {
        dir.WriteFile(fs::relative(prefix, dir.Path()).string() + "/drive_c/windows/system.reg", "registry");
        dir.WriteFile(fs::relative(other, dir.Path()).string() + "/system.reg", "another installation");
        dir.WriteFile("Documents/ZARN/wine.log", "log");
        dir.WriteFile("outside/keep.txt", "not the launcher's");
        std::error_code ignored;
        // A link inside the prefix to a folder outside; the error is ignored so the test still
        // runs if the link cannot be made.
        fs::create_directory_symlink(dir / "outside", prefix + "/dosdevices-z", ignored);
    };
    fill();
    EXPECT_TRUE(page.PrefixExists());

    int asked = 0;
    // Declining returns 0 (no text) and leaves the prefix as it was.
    EXPECT_EQ(page.ResetPrefix([&] { return ++asked, false; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(prefix + "/drive_c/windows/system.reg"));

    EXPECT_EQ(page.ResetPrefix([&] { return ++asked, true; }), RunnerPageLogic::kPrefixRemovedText);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(prefix)));
    EXPECT_FALSE(page.PrefixExists());
    // Only the sibling remains in the wine folder; the folder itself is kept.
    EXPECT_EQ(fs::directory_iterator(data + "/wine")->path(), other) << "nothing else left in the wine folder";
    EXPECT_TRUE(fs::exists(other + "/system.reg"));
    EXPECT_TRUE(fs::exists(data + "/wine.log"));
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt")) << "a link in the prefix was followed";

    // Nothing there: nothing to do.
    EXPECT_EQ(page.ResetPrefix([] { return true; }), RunnerPageLogic::kPrefixRemovedText);

    // A prefix that is a link to elsewhere, or lies in a linked folder, is
    // not the one the launcher made.
    fs::create_directory_symlink(dir / "outside", prefix);
    // With the prefix itself a link elsewhere, the reset fails and the target's contents remain.
    EXPECT_EQ(page.ResetPrefix([] { return true; }), RunnerPageLogic::kPrefixResetFailedText);
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
    fs::remove(prefix);
    fs::rename(data + "/wine", dir / "moved-wine");
    fs::create_directories(dir / ("moved-wine/" + fs::path(prefix).filename().string()));
    fs::create_directory_symlink(dir / "moved-wine", data + "/wine");
    // With the wine folder a link, the prefix inside it is left in place and the reset fails.
    EXPECT_EQ(page.ResetPrefix([] { return true; }), RunnerPageLogic::kPrefixResetFailedText);
    EXPECT_TRUE(fs::exists(dir / ("moved-wine/" + fs::path(prefix).filename().string())));
}

namespace {

// Records notices and counts leave questions; AskBeforeLeaving returns `answer`, which each step
// sets, and reset confirmation is always declined.
class RecordingDialog : public ConfigDialogWindows {
public:
    void ShowNotice(int textNumber) override { notices.push_back(textNumber); }
    bool ConfirmReset() override { return false; }
    int AskBeforeLeaving() override
    {
        ++asked;
        return answer;
    }
    void RefreshPages() override {}

    std::vector<int> notices;
    int asked = 0;
    int answer = kStay;
};

}  // namespace

TEST_F(RunnerPage, DialogSavesKeepsOrDropsTheChoicesWithTheSettings)
{
    SettingsFolder folder;
    UserSettings& settings = folder.Load();
    RecordingDialog windows;
    RunnerPageLogic page = Logic();
    // The page is passed in so that Save and Leave cover its choices along with the settings.
    ConfigDialogLogic dialog(settings, windows, &page);

    // Only the Wine page changed: leaving still asks.
    page.ChooseKind(RunnerKind::CustomWine);
    page.SetFolder("/opt/wine-9");
    windows.answer = ConfigDialogWindows::kStay;
    // kStay keeps the dialog open even though only the Wine page changed.
    EXPECT_FALSE(dialog.Leave());
    EXPECT_EQ(windows.asked, 1);
    windows.answer = ConfigDialogWindows::kLeaveWithoutSaving;
    // Leaving without saving reverts the page to its stored defaults and writes nothing.
    EXPECT_TRUE(dialog.Leave());
    EXPECT_EQ(page.Settings().kind, RunnerKind::SystemWine);
    EXPECT_FALSE(platform::registry::ReadDword(kKey, "RunnerKind"));

    // Choices that are not valid save nothing at all, and say why.
    page.ChooseKind(RunnerKind::CustomWine);
    // A command without %command% makes the page invalid.
    page.SetLaunchCommand("gamemoderun");
    settings.WriteInt("Ini.ConfigR.ConfigId_057", 77);
    dialog.Save();
    EXPECT_EQ(windows.notices, std::vector<int>{RunnerPageLogic::kInvalidText});
    EXPECT_FALSE(platform::registry::ReadDword(kKey, "RunnerKind"));
    // An invalid page blocks the whole save, so the settings value on disk is still the earlier 30
    // and not 77.
    EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), "30");
    windows.answer = ConfigDialogWindows::kSaveAndLeave;
    // Save and leave runs the same save, shows the same notice and keeps the dialog open.
    EXPECT_FALSE(dialog.Leave()) << "stays to have them corrected";
    EXPECT_EQ(windows.notices.back(), RunnerPageLogic::kInvalidText);

    page.SetLaunchCommand("gamemoderun %command%");
    dialog.Save();
    EXPECT_EQ(windows.notices.back(), ConfigDialogLogic::kSavedText);
    // Saved as CustomWine, which is stored as 1.
    EXPECT_EQ(platform::registry::ReadDword(kKey, "RunnerKind"), 1u);
    EXPECT_EQ(LoadRunnerSettings(game, data).launchTemplate, "gamemoderun %command%");
    // The held-back settings value is written in the same save.
    EXPECT_EQ(folder.OnDisk("Ini.ConfigR.ConfigId_057"), "77");
    const int askedBefore = windows.asked;
    EXPECT_TRUE(dialog.Leave());
    // Once everything is saved, Leave succeeds without asking.
    EXPECT_EQ(windows.asked, askedBefore) << "everything saved: nothing to ask";
}
