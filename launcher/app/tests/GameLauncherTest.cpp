// Starts fake programs for real and compares the command lines they got.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "app/GameLauncher.h"
#include "auth/OpenIDManager.h"
#include "platform/InstanceLock.h"
#include "support/RecordingProgram.h"
#include "support/ScopedCurrentDirectory.h"
#include "testui/RecordingUi.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::Recording;
using testsupport::ScopedCurrentDirectory;
using testui::RecordingUi;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;
using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;
namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

namespace {

// The fixture builds a launcher folder with three recording programs, a fresh Configuration and
// one launcher. Cases below change flags and login after construction and still expect StartGame
// to see the new values.
class GameStart : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    ScopedEnvironment environment;
    RecordingUi ui;
    // Spaces on purpose: every path must reach the programs whole.
    std::string launcherDirectory = dir / "Zarn Orbit/";
    std::string dataDirectory = dir / "My Documents/ORMA/ZARNORBIT/";
    LaunchFlags flags;
    LoginSession login;
    std::unique_ptr<OpenIDManager> openId;
    std::unique_ptr<GameLauncher> launcher;

    void SetUp() override
    {
        // The runtime folder is redirected into the temporary directory for the fixture's lifetime
        // through ScopedEnvironment.
        environment.Set("XDG_RUNTIME_DIR", dir.Path());
        fs::create_directories(launcherDirectory);
        fs::create_directories(dataDirectory);
        for (const char* program : {"zarn.exe", "zarncloud.exe", "zarnpredownload.exe"})
            WriteRecordingProgram(launcherDirectory + program);
        // Config() is shared global state; it is reset so settings from an earlier test do not
        // leak in.
        Config() = Configuration();
        openId = std::make_unique<OpenIDManager>();
        launcher = std::make_unique<GameLauncher>(flags, launcherDirectory, dataDirectory, *openId, login);
        login.userId = "U123";
        login.sessionToken = "S3SS10N";
    }

    void SetManagement(const std::string& key, const std::string& value) { Config().management.Insert(key, value); }

    // An OpenID login that ended with `token` in the shared memory.
    void CompleteOpenIdLogin(const std::string& token)
    {
        openId->Start(OpenIDManager::kLine, [] {});
        OpenIDManager second;
        // A second manager writes the callback URL; Poll on the first then picks up the token,
        // which TokenReady confirms.
        second.WriteCallback("cis-oidc://cb?result=0&authToken=" + token);
        openId->Poll();
        ASSERT_TRUE(openId->TokenReady());
    }

    Recording Record(const char* program)
    {
        // Waits for the recording program's .record file. A missing record fails the test but
        // returns an empty Recording, so the caller's checks still run.
        const auto record = AwaitRecording(launcherDirectory + program + ".record");
        EXPECT_TRUE(record) << program << " did not start";
        return record.value_or(Recording{});
    }
};

TEST_F(GameStart, EachEditionAndLoginGetsItsTokenForm)
{
    // The recorded working directory is compared with canonical paths; ownDir is the test's
    // current folder, used by editions that do not start in the launcher folder.
    const std::string launcherDir = fs::canonical(launcherDirectory).string();
    const std::string ownDir = fs::current_path().string();
    // Account logins send "-sgtoken" as token@user, and "-optimize" appears when MemoryOptimize is
    // absent or "1" but not for "0" or "2". An OpenID token wins over the Epic token, and only the
    // non-overseas cases start in the launcher folder.
    const struct {
        const char* name;
        bool steam, store, epic;
        const char* openIdToken;  // nullptr: an account login
        const char* memoryOptimize;  // nullptr: absent
        Arguments arguments;
        bool inLauncherDirectory;
    } cases[] = {
        {"japanese", false, false, false, nullptr, nullptr, {"-reboot", "-sgtoken", "S3SS10N@U123", "-optimize"}, true},
        {"japanese 0", false, false, false, nullptr, "0", {"-reboot", "-sgtoken", "S3SS10N@U123"}, true},
        {"japanese 2", false, false, false, nullptr, "2", {"-reboot", "-sgtoken", "S3SS10N@U123"}, true},
        {"japanese 1", false, false, false, nullptr, "1", {"-reboot", "-sgtoken", "S3SS10N@U123", "-optimize"}, true},
        {"openid", false, false, false, "OPT0K", "0", {"-reboot", "-optoken", "OPT0K"}, true},
        {"epic", false, false, true, nullptr, "0", {"-reboot", "-epictoken", "EP1C"}, false},
        {"epic openid", false, false, true, "OPT0K", "0", {"-reboot", "-optoken", "OPT0K"}, false},
        {"steam", true, false, false, nullptr, nullptr, {"-reboot", "-optimize"}, false},
        {"store", false, true, false, nullptr, "0", {"-reboot"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous record so Record waits for this case's own start.
        fs::remove(launcherDirectory + "zarn.exe.record");
        Config() = Configuration();
        if (c.memoryOptimize)
            SetManagement("MemoryOptimize", c.memoryOptimize);
        flags = LaunchFlags();
        // Any store flag makes the edition overseas; platformPassword supplies the Epic token and
        // appears in no other case's arguments.
        flags.overseas = c.steam || c.store || c.epic;
        flags.steam = c.steam, flags.store = c.store, flags.epic = c.epic;
        flags.platformPassword = "EP1C";
        if (c.openIdToken)
            CompleteOpenIdLogin(c.openIdToken);

        EXPECT_TRUE(launcher->StartGame({}));
        const Recording record = Record("zarn.exe");
        EXPECT_EQ(record.arguments, c.arguments);
        EXPECT_EQ(record.directory, c.inLauncherDirectory ? launcherDir : ownDir);
        EXPECT_FALSE(openId->TokenReady());  // one start uses the token up
        EXPECT_TRUE(openId->Token().empty());
    }
}

// The window thread sleeps while the worker starts the game; only the
// worker's wake, or a window event, lets it look again.
TEST_F(GameStart, TheWaitSleepsUntilTheWorkerWakesIt)
{
    // The first lambda is the blocking wait and the second the wake. woken is cleared after each
    // wait, so a second round would block again.
    std::mutex lock;
    std::condition_variable changed;
    bool woken = false;
    int rounds = 0;
    int wakes = 0;
    const GameLauncher::EventWait wait{
        [&] {
            std::unique_lock guard(lock);
            ++rounds;
            // The 30-second cap turns a missing wake into a failure instead of a hang.
            if (!changed.wait_for(guard, std::chrono::seconds(30), [&] { return woken; }))
                ADD_FAILURE() << "the worker never woke the wait";
            woken = false;
        },
        [&] {
            std::lock_guard guard(lock);
            ++wakes;
            woken = true;
            changed.notify_all();
        },
    };
    EXPECT_TRUE(launcher->StartGame(wait));
    EXPECT_EQ(wakes, 1);
    // One wake and one round: StartGame waited once, and the worker's single wake ended that wait.
    EXPECT_EQ(rounds, 1) << "one sleep, ended by the worker's wake";
    EXPECT_FALSE(Record("zarn.exe").arguments.empty());
}

TEST_F(GameStart, ServerTextsStayOneArgumentEach)
{
    // A space, a quote and a trailing backslash test the command-line quoting; each value must
    // reach the program as one argument.
    login.sessionToken = "a b\"c";
    login.userId = "d\\";
    EXPECT_TRUE(launcher->StartGame({}));
    EXPECT_EQ(Record("zarn.exe").arguments, (Arguments{"-reboot", "-sgtoken", "a b\"c@d\\", "-optimize"}));
}

TEST_F(GameStart, ACommandLineBeyondTheSystemBufferStartsNothing)
{
    // A 4096-character token makes the command line too long, so StartGame returns false and
    // starts nothing.
    login.sessionToken = std::string(4096, 't');
    EXPECT_FALSE(launcher->StartGame({}));
    fs::remove(launcherDirectory + "zarn.exe");
    login.sessionToken = "t";
    EXPECT_FALSE(launcher->StartGame({}));  // no program: not reported, just false
    EXPECT_TRUE(ui.All().empty());
}

TEST_F(GameStart, CloudClientGetsEitherLoginForm)
{
    // Whatever the current folder, the client is the one beside the launcher.
    const ScopedCurrentDirectory here(dir.Path());
    launcher->StartCloudClient({});
    // An account login passes the user id and session token as separate arguments.
    EXPECT_EQ(Record("zarncloud.exe").arguments, (Arguments{"-userID", "U123", "-token", "S3SS10N"}));

    fs::remove(launcherDirectory + "zarncloud.exe.record");
    // After an OpenID login the token replaces sessionToken, the cloud server is passed along, and
    // the redraw callback runs once.
    CompleteOpenIdLogin("OPT0K");
    login.cloudServer = "b_debug";
    int redraws = 0;
    launcher->StartCloudClient([&] { ++redraws; });
    EXPECT_EQ(Record("zarncloud.exe").arguments, (Arguments{"-auth_token", "OPT0K", "-cloudserver", "b_debug"}));
    EXPECT_EQ(login.sessionToken, "OPT0K");
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(ui.All().empty());
}

TEST_F(GameStart, CloudServerPartIsLimitedTo64Characters)
{
    login.cloudServer = std::string(100, 's');
    const std::string commandLine = launcher->CloudCommandLine();
    // Counts from " -cloudserver " to the end: separator and name together are capped at 64
    // characters, so with 14 for the separator only 50 of the 100 's' remain.
    EXPECT_EQ(commandLine.size() - commandLine.find(" -cloudserver "), 64u);
}

TEST_F(GameStart, CloudClientRefusalsAndFailures)
{
    {
        // While this lock is held, the launcher shows message 611 under caption 129 instead of
        // starting the client.
        platform::InstanceLock cloud(GameLauncher::kCloudLockName);
        ASSERT_TRUE(cloud.Owned());
        launcher->StartCloudClient({});
        ASSERT_EQ(ui.All().size(), 1u);
        EXPECT_EQ(ui.All()[0].message.textNumber, 611);
        EXPECT_EQ(ui.All()[0].message.captionNumber, 129);
    }
    // Missing beside the launcher, a client of that name in the current
    // folder or in PATH is someone else's and never starts.
    fs::remove(launcherDirectory + "zarncloud.exe");
    fs::create_directories(dir / "bin");
    // Look-alike clients in the current folder and on PATH write their own record files; the start
    // still fails with a warning carrying the error code.
    WriteRecordingProgram(dir / "zarncloud.exe", dir / "here.record");
    WriteRecordingProgram(dir / "bin/zarncloud.exe", dir / "path.record");
    environment.Set("PATH", (dir / "bin") + ":/usr/bin:/bin");
    const ScopedCurrentDirectory here(dir.Path());
    launcher->StartCloudClient({});
    ASSERT_EQ(ui.All().size(), 2u);
    EXPECT_EQ(ui.All()[1].kind, RecordingUi::Kind::Warning);
    EXPECT_EQ(ui.All()[1].message.text, "ZARNクラウドを起動できませんでした。(0x00000002)\n");
}

class Predownload : public GameStart {
protected:
    // Management offers version 2.0.0 with current part 3, 1.9.0 is installed, and every question
    // is answered yes.
    void SetUp() override
    {
        GameStart::SetUp();
        SetManagement("PrecedeVersion", "2.0.0");
        SetManagement("PrecedeCurrent", "3");
        dir.WriteFile("My Documents/ORMA/ZARNORBIT/version.ver", "1.9.0\r\n");
        ui.answerYes = true;
    }

    bool Offer() { return launcher->OfferPredownload("http://dl.test/patch_prod/patches_precede/", 2); }
};

TEST_F(Predownload, StartsWithTheVersionDataFolderAndMissingParts)
{
    // precede.txt records part 1 of 2.0.0, so only lists 2 and 3, up to PrecedeCurrent, are
    // requested; the offer's 2 passes through as the fifth argument.
    dir.WriteFile("My Documents/ORMA/ZARNORBIT/precede.txt", "2.0.0\t1\n");
    EXPECT_TRUE(Offer());
    EXPECT_EQ(Record("zarnpredownload.exe").arguments,
              (Arguments{"2.0.0", dataDirectory, "http://dl.test/patch_prod/patches_precede/", "3", "2",
                         "patchlist2.txt", "patchlist3.txt"}));
    ASSERT_EQ(ui.All().size(), 1u);
    EXPECT_EQ(ui.All()[0].kind, RecordingUi::Kind::Question);
    EXPECT_EQ(ui.All()[0].message.captionNumber, 104);
    EXPECT_EQ(ui.All()[0].message.textNumber, 105);
    EXPECT_FALSE(Offer());  // one question per process
    EXPECT_EQ(ui.All().size(), 1u);
}

TEST_F(Predownload, ParameterStringIsExact)
{
    // The version and folder are quoted, with an inner quote escaped, while the URL and numbers
    // are not. Each list name ends with a space, and the lists run from the last argument up to
    // the first number: (2, 0, 0) gives lists 0 to 2.
    EXPECT_EQ(GameLauncher::PredownloadParameters("2.0.0", "/home/p/Documents/ORMA/ZARNORBIT/", "http://x/", 2, 0, 0),
              "\"2.0.0\" \"/home/p/Documents/ORMA/ZARNORBIT/\" http://x/ 2 0 patchlist0.txt patchlist1.txt "
              "patchlist2.txt ");
    EXPECT_EQ(GameLauncher::PredownloadParameters("v\"1", "/d/", "http://x/", 0, 1, 0),
              "\"v\\\"1\" \"/d/\" http://x/ 0 1 patchlist0.txt ");
}

TEST_F(Predownload, RecordsThatDoNotCountRequestEveryPart)
{
    // None of these records counts, so every list from 0 to 3 is requested.
    for (const char* precede : {"2.0.0\t10\n", "1.0.0\t2\n", "2.0.0\tx\n", "2.0.0 2\n", "\xFF\xFE\t\t\n", ""}) {
        SCOPED_TRACE(precede);
        fs::remove(launcherDirectory + "zarnpredownload.exe.record");
        dir.WriteFile("My Documents/ORMA/ZARNORBIT/precede.txt", precede);
        // The launcher is rebuilt each round because a launcher asks only once.
        launcher = std::make_unique<GameLauncher>(flags, launcherDirectory, dataDirectory, *openId, login);
        EXPECT_TRUE(Offer());
        const Arguments arguments = Record("zarnpredownload.exe").arguments;
        EXPECT_EQ(Arguments(arguments.begin() + 5, arguments.end()),
                  (Arguments{"patchlist0.txt", "patchlist1.txt", "patchlist2.txt", "patchlist3.txt"}));
    }
}

TEST_F(Predownload, NoQuestionWhenThereIsNothingToOffer)
{
    // Each case lacks something to offer: no precede version, that version already installed, no
    // current part, or precede.txt already at or past the current part.
    const struct {
        const char* name;
        const char* precedeVersion;  // nullptr: absent
        const char* precedeCurrent;  // nullptr: absent
        const char* precede;
        const char* installed;
    } cases[] = {
        {"no version", nullptr, "3", "", "1.9.0"},
        {"installed already", "2.0.0", "3", "", "2.0.0"},
        {"no current", "2.0.0", nullptr, "", "1.9.0"},
        {"all parts there", "2.0.0", "3", "2.0.0\t3", "1.9.0"},
        {"more than current", "2.0.0", "3", "2.0.0\t9", "1.9.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config() = Configuration();
        if (c.precedeVersion)
            SetManagement("PrecedeVersion", c.precedeVersion);
        if (c.precedeCurrent)
            SetManagement("PrecedeCurrent", c.precedeCurrent);
        dir.WriteFile("My Documents/ORMA/ZARNORBIT/precede.txt", c.precede);
        dir.WriteFile("My Documents/ORMA/ZARNORBIT/version.ver", c.installed);
        launcher = std::make_unique<GameLauncher>(flags, launcherDirectory, dataDirectory, *openId, login);
        EXPECT_FALSE(Offer());
    }
    EXPECT_TRUE(ui.All().empty());
}

TEST_F(Predownload, NoQuestionWhileThePredownloadProgramRuns)
{
    // While the predownload lock is held, there is no offer and no question.
    platform::InstanceLock running(GameLauncher::kPredownloadLockName);
    EXPECT_FALSE(Offer());
    EXPECT_TRUE(ui.All().empty());
}

TEST_F(Predownload, AnsweringNoStartsNothing)
{
    ui.answerYes = false;
    EXPECT_FALSE(Offer());
    EXPECT_EQ(ui.All().size(), 1u);
    // No record file means the predownload program was never started.
    EXPECT_FALSE(fs::exists(launcherDirectory + "zarnpredownload.exe.record"));
}

}  // namespace
