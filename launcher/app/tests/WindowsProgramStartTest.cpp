// The game and cloud starts of Windows programs: the runner settings from the
// launcher's registry, the prefix made once behind the progress view, and the
// messages a player gets when Wine is missing or fails. A stand-in Wine build
// (a shell script) takes the real Wine's place; platform_wine_tests run the real one.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "settings/RunnerConfiguration.h"
#include "app/WindowsProgramStart.h"
#include "host/PrefixProgressView.h"
#include "host/TextTable.h"
#include "platform/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
using testui::RecordingUi;
using Result = WindowsProgramStart::Result;

namespace {

// Smallest file the start treats as a Windows program: "MZ", the header offset at 0x3C set to 64,
// and "PE\0\0" at byte 64 followed by zero padding.
std::string PeBytes()
{
    std::string bytes(64, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 64;
    return bytes + std::string("PE\0\0", 4) + std::string(32, '\0');
}

// Registers itself as the process's prefix progress view for its lifetime and counts each
// callback, so tests can check that prefix creation is announced once.
class CountingProgress final : public PrefixProgressView {
public:
    CountingProgress() { SetPrefixProgressView(this); }
    ~CountingProgress() override { SetPrefixProgressView(nullptr); }

    void PrefixCreationStarted() override { ++started; }
    void PrefixCreationEnded() override { ++ended; }
    // Polls the condition every 5 ms on the calling thread instead of running a UI loop, so the
    // start blocks here until the prefix is ready.
    void WaitUntil(const std::function<bool()>& finished) override
    {
        ++waits;
        while (!finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    int started = 0;
    int ended = 0;
    int waits = 0;
};

class WindowsStart : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the temporary directory, so runner settings and the
    // prefix never touch the real user's files.
    void SetUp() override
    {
        environment.Set("HOME", dir.Path());
        environment.Set("XDG_CONFIG_HOME", dir / "config");
        std::filesystem::create_directories(launcherDirectory);
        std::filesystem::create_directories(dataDirectory);
        std::filesystem::create_directories(dir / "wine/bin");
        // Notes each run's first argument; $FAKE_EXIT and
        // $FAKE_BOOT_EXIT (for wineboot) say how it ends.
        const std::string runner = dir.WriteFile("wine/bin/wine64", R"(#!/bin/sh
printf '%s\n' "$1" >> ")" + dir / "runs" + R"("
echo "stand-in output"
if [ "$1" = wineboot ]; then
    [ "${FAKE_BOOT_EXIT:-0}" = 0 ] && mkdir -p "$WINEPREFIX" && : > "$WINEPREFIX/.update-timestamp"
    exit ${FAKE_BOOT_EXIT:-0}
fi
exit ${FAKE_EXIT:-0}
)");
        ::chmod(runner.c_str(), 0755);
        // Both programs get PE bytes, so the start takes the Wine path for them.
        for (const char* name : {"zarn.exe", "zarncloud.exe"})
            dir.WriteFile(std::string("Zarn Orbit/") + name, PeBytes());
        UseCustomWine(dir / "wine", "");
    }

    // Saves a custom-Wine setting with `variables` as extra environment lines. The script reads
    // FAKE_EXIT and FAKE_BOOT_EXIT through these lines, which is how cases choose a failure.
    void UseCustomWine(const std::string& folder, const std::string& variables)
    {
        platform::RunnerSettings settings;
        settings.kind = platform::RunnerKind::CustomWine;
        settings.folder = folder;
        settings.extraVariables = variables;
        ASSERT_TRUE(SaveRunnerSettings(settings));
    }

    // One entry per script run, in order. An absent file gives an empty list.
    std::vector<std::string> Runs() const
    {
        std::ifstream in(dir / "runs");
        std::vector<std::string> runs;
        for (std::string line; std::getline(in, line);)
            runs.push_back(line);
        return runs;
    }

    TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    RecordingUi ui;
    // Declared after `dir` and before `start`, so members initialise in that order and `start`
    // receives finished paths.
    std::string launcherDirectory = dir / "Zarn Orbit/";
    std::string dataDirectory = dir / "Documents/ZARN/";
    WindowsProgramStart start{launcherDirectory, dataDirectory};
};

}  // namespace

TEST(RunnerConfiguration, DefaultsAndStoredValuesAndAPrefixPerInstallation)
{
    TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", dir / "config");

    // With nothing saved, the defaults are system Wine with esync and fsync on, the overlays off,
    // and the log inside the data directory.
    const auto defaults = LoadRunnerSettings("/games/A/", "/data/");
    EXPECT_EQ(defaults.kind, platform::RunnerKind::SystemWine);
    EXPECT_TRUE(defaults.esync && defaults.fsync);
    EXPECT_FALSE(defaults.gamemode || defaults.mangohud || defaults.dxvkHud);
    EXPECT_EQ(defaults.logFile, "/data/wine.log");

    platform::RunnerSettings chosen;
    chosen.kind = platform::RunnerKind::Proton;
    chosen.folder = "/opt/GE-Proton9";
    chosen.gamemode = chosen.mangohud = chosen.dxvkHud = true;
    chosen.esync = false;
    chosen.launchTemplate = "taskset -c 0-3 %command%";
    chosen.extraVariables = "A=1\nB=two words\n";
    ASSERT_TRUE(SaveRunnerSettings(chosen));
    const auto loaded = LoadRunnerSettings("/games/A/", "/data/");
    EXPECT_EQ(loaded.kind, chosen.kind);
    EXPECT_EQ(loaded.folder, chosen.folder);
    EXPECT_TRUE(loaded.gamemode && loaded.mangohud && loaded.dxvkHud && loaded.fsync);
    EXPECT_FALSE(loaded.esync);
    EXPECT_EQ(loaded.launchTemplate, chosen.launchTemplate);
    EXPECT_EQ(loaded.extraVariables, chosen.extraVariables);

    // Two installations never share a prefix; one keeps its own however it is written.
    const std::string a = PrefixFolder("/games/A/", "/data/");
    // The prefix lives under the data directory's "wine" folder and is named after the
    // installation's last folder plus a suffix. Trailing slashes don't change it, but another
    // parent path does.
    EXPECT_TRUE(a.starts_with("/data/wine/A-")) << a;
    EXPECT_EQ(PrefixFolder("/games/A", "/data"), a);
    EXPECT_NE(PrefixFolder("/other/A/", "/data/"), a);
    EXPECT_EQ(loaded.prefix, a);
}

TEST_F(WindowsStart, PrefixIsMadeOnceBehindTheProgressViewThenReused)
{
    CountingProgress progress;
    // The first start creates the prefix (wineboot), and the cloud start and the second game start
    // reuse it. The progress view therefore sees exactly one started/ended pair and one wait.
    EXPECT_EQ(start.StartWithParameters(launcherDirectory + "zarn.exe", " -reboot", launcherDirectory), Result::Started);
    EXPECT_EQ(start.StartCommandLine("zarncloud.exe -userID 1", launcherDirectory, std::string()), Result::Started);
    EXPECT_EQ(start.StartWithParameters(launcherDirectory + "zarn.exe", " -reboot", launcherDirectory), Result::Started);

    EXPECT_EQ(Runs(), (std::vector<std::string>{"wineboot", launcherDirectory + "zarn.exe",
                                                launcherDirectory + "zarncloud.exe", launcherDirectory + "zarn.exe"}));
    EXPECT_EQ(progress.started, 1);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.waits, 1);
    // This file is written by the script's wineboot inside the prefix, which proves WINEPREFIX
    // pointed at PrefixFolder.
    EXPECT_TRUE(std::filesystem::exists(PrefixFolder(launcherDirectory, dataDirectory) + "/.update-timestamp"));
    EXPECT_TRUE(ui.messages.empty());
    // Nothing lands in the game's folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(launcherDirectory), {}), 2);
}

TEST_F(WindowsStart, RunnerProblemsAreShownWithTheirCodeAndWhereToLook)
{
    const std::string log = dataDirectory + "wine.log";
    const struct {
        const char* what;
        std::string folder;
        const char* variables;
        int textNumber;
        std::vector<std::string> shows;  // parts of the text shown
        std::vector<std::string> runs;
    } cases[] = {
        {"custom folder without Wine", dir / "config", "", 662, {dir / "config"}, {}},
        {"prefix cannot be made", dir / "wine", "FAKE_BOOT_EXIT=5", 664, {"5", log}, {"wineboot"}},
        {"runner ends at once", dir / "wine", "FAKE_EXIT=3", 665, {"3", log}, {"wineboot", launcherDirectory + "zarn.exe"}},
        {"bad extra variables", dir / "wine", "not a variable", 666, {"%command%"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the data directory removes the prefix, so each case runs wineboot again. The
        // log of runs is cleared too, so each case starts from an empty list.
        std::filesystem::remove_all(dataDirectory);
        std::filesystem::remove(dir / "runs");
        ui.messages.clear();
        UseCustomWine(c.folder, c.variables);

        EXPECT_EQ(start.StartWithParameters(launcherDirectory + "zarn.exe", " -reboot", launcherDirectory),
                  Result::Reported);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].textNumber, c.textNumber);
        // Every runner problem uses caption 129 and differs only by text number.
        EXPECT_EQ(ui.messages[0].captionNumber, 129);
        for (const std::string& part : c.shows)
            EXPECT_NE(ui.messages[0].text.find(part), std::string::npos) << ui.messages[0].text;
        EXPECT_EQ(Runs(), c.runs);
        // The runner's output is captured in wine.log only when it was invoked.
        if (!c.runs.empty()) {
            EXPECT_NE(ReadWholeFile(log).find("stand-in output"), std::string::npos);
        }
    }
}

TEST_F(WindowsStart, ANativeProgramStartsAsBeforeAndItsFailureIsLeftToTheCaller)
{
    // The script lacks the MZ/PE header, so the start runs it directly. The Wine folder set next
    // has no Wine, which would give 662 if Wine were used.
    dir.WriteFile("Zarn Orbit/zarn.exe", "#!/bin/sh\n: > \"$0.ran\"\n");
    ::chmod((launcherDirectory + "zarn.exe").c_str(), 0755);
    UseCustomWine(dir / "config", "");  // would fail if it were asked
    EXPECT_EQ(start.StartWithParameters(launcherDirectory + "zarn.exe", " -reboot", launcherDirectory), Result::Started);

    int error = 0;
    // A program that cannot be started natively is returned as Failed with errno ENOENT and no
    // message, leaving the report to the caller.
    EXPECT_EQ(start.StartCommandLine("missing.exe", launcherDirectory, std::string(), &error), Result::Failed);
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(ui.messages.empty());
}

// The player is told what to install and where the setting is, in both editions.
TEST(RunnerTexts, MissingWineNamesThePackagesInBothTables)
{
    // A default-constructed table answers in Japanese, and the overseas table must be loaded from
    // the ZARN_NA_TEXTS bundle.
    TextTable japanese;
    EXPECT_NE(japanese.Text(661).find("wine wine64"), std::string::npos);
    TextTable english;
    ASSERT_TRUE(english.LoadBundle(ZARN_NA_TEXTS));
    // Texts 660 through 666 must exist in Japanese and must differ in English, so no number is
    // left untranslated.
    for (int number = 660; number <= 666; ++number) {
        EXPECT_FALSE(japanese.Text(number).empty()) << number;
        EXPECT_NE(english.Text(number), japanese.Text(number)) << number;
    }
    EXPECT_NE(english.Text(661).find("wine wine64"), std::string::npos);
    EXPECT_NE(english.Text(661).find("settings"), std::string::npos);
}
