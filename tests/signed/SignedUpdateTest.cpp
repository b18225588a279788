// Signed updates end to end: a real nginx over HTTPS with the test CA, keys
// and signatures made at run time by the real minisign, the launcher's
// start-up with its real launcher-list download and updater start, the patch
// engine's update and the pre-download run. Every refusal is checked on what
// the player saw, on nginx's access log (nothing fetched because of the
// refused file) and on the folders (nothing installed or started).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AcceptedSignatures.h"
#include "app/Configuration.h"
#include "app/LauncherApp.h"
#include "app/SignedFileCheck.h"
#include "foundation/Crypt/MD5.h"
#include "host/Deployment.h"
#include "host/TextTable.h"
#include "patchuilogic/ListDownloadModel.h"
#include "patchuilogic/ThreadDownloadModel.h"
#include "patchuilogic/UpdateEngineSettings.h"
#include "predownload/PredownloadRun.h"
#include "predownload/ProgramTexts.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/GameTree.h"
#include "support/MinisignSigner.h"
#include "support/NginxServer.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"
#include "testui/RecordingUi.h"

using testsupport::Eventually;
using testsupport::GameTree;
using testsupport::MinisignSigner;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// The three refusal codes the player is shown as the message's error number.
constexpr int kMissing = SignedFileCheck::kSignatureMissing;
constexpr int kMismatch = SignedFileCheck::kSignatureMismatch;
constexpr int kOutdated = SignedFileCheck::kSignatureOutdated;

// The launcher's start-up windows, with the real launcher-list download run
// the way its window runs it.
class ListDownloadingWindows final : public StartupWindows {
public:
    // Start-up's splash and event pumping have nothing to do in these tests.
    void ShowSplash() override {}
    void HideSplash() override {}
    void ProcessPendingEvents() override {}
    // Runs the model until Tick stops answering Continue. "Nothing to install" is checked before
    // the error kind, so a download that found nothing new counts as NothingToInstall and never as
    // Failed.
    ListDownloadOutcome RunLauncherListDownload() override
    {
        ListDownloadModel model(ListDownloadSetup::ForLauncher());
        model.Start();
        // If the download never ends, the expectation fails but the outcome is still read from the
        // model as it stands.
        const bool ended = Eventually([&] { return model.Tick() != ListDownloadModel::TickResult::Continue; });
        EXPECT_TRUE(ended) << "the launcher list download never ended";
        if (model.NothingToInstall())
            return ListDownloadOutcome::NothingToInstall;
        return model.ErrorKind() != 0 ? ListDownloadOutcome::Failed : ListDownloadOutcome::Installed;
    }
    // Reaching the main dialog means start-up went all the way through; ExpectNothingFromTheList
    // requires this to stay false after a refusal.
    void RunMainDialog() override { mainShown = true; }
    int PrimaryScreenWidth() const override { return 0; }

    bool mainShown = false;
};

// Each test gets a fresh temporary folder, the test certificate authority, a publisher key made
// for this test and an nginx serving `www`. The process-wide Config(), Texts() and
// UpdateSignatures() are reset around it so no test sees another's state.
class SignedUpdates : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    testsupport::ScopedEnvironment environment;
    testsupport::TestCertificateAuthority authority;
    MinisignSigner publisher;
    testui::RecordingUi ui;
    // The launcher's folder is "game/", its data folder sits under documents/ORMA/ZARNORBIT/, and
    // `www` is what nginx serves.
    const std::string launcher = dir / "game/";
    const std::string documents = dir / "documents";
    const std::string data = documents + "/ORMA/ZARNORBIT/";
    const std::string www = dir / "www";
    std::unique_ptr<NginxServer> server;

    void SetUp() override
    {
        // The XDG folders and HOME point into the temporary folder, so the code under test reads
        // and writes nothing outside it.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            fs::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        environment.Set("HOME", dir.Path());
        // Hands the code under test the test authority's CA file, which the nginx started below is
        // set up with.
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        fs::create_directories(launcher);
        fs::create_directories(data);
        fs::create_directories(www + "/patch");
        fs::create_directories(www + "/precede");
        // The server starts only after the folders it serves exist.
        server = std::make_unique<NginxServer>(www, NginxServer::Options{&authority});
        Config() = Configuration();
        Texts() = TextTable();
        // Every test starts with the publisher's key pinned; a test that wants none calls Pin("")
        // again.
        Pin(publisher.PublicKey());
    }

    void TearDown() override
    {
        UpdateSignatures() = SignedFileCheck();
        Config() = Configuration();
    }

    // The deployment file beside the launcher names the key; empty pins none.
    void Pin(const std::string& keys)
    {
        // Both the deployment file and the live UpdateSignatures() are set. The file is what a
        // newly built LauncherApp or zarntool finds beside the launcher, and the live check is
        // what code already running in this process uses.
        dir.WriteFile("game/zarn_deployment.txt", "signatureKeys=" + keys + "\n");
        UpdateSignatures() = SignedFileCheck(keys, data);
    }

    std::string Serve(const std::string& path, const std::string& content)
    {
        return dir.WriteFile("www/" + path, content);
    }
    // The signature is written as "<path>.minisig" beside the served file, which is where the
    // tests look for it. A trusted comment, when given, goes into it as well.
    void Sign(const std::string& path, const std::string& trustedComment = "") const
    {
        publisher.Sign(www + "/" + path, MinisignSigner::Form::Prehashed, trustedComment);
    }

    // Paths nginx was asked for, without queries.
    std::vector<std::string> Requested() const
    {
        // For example, "/patch/launcherlist.txt?x=1" becomes "/patch/launcherlist.txt".
        std::vector<std::string> paths;
        for (const auto& entry : server->AccessLog())
            paths.push_back(entry.uri.substr(0, entry.uri.find('?')));
        return paths;
    }
    bool AnyRequestEndingWith(const std::string& end) const
    {
        for (const std::string& path : Requested()) {
            // A suffix match: "/patch/launcherlist.txt.minisig" ends with ".minisig", while a path
            // shorter than `end` never matches.
            if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
                return true;
        }
        return false;
    }

    // The one numbered error the player saw, 0 when none.
    int ShownError() const
    {
        // A second nonzero error fails the test; the code returned is the last one shown.
        int code = 0;
        for (const Message& message : ui.messages) {
            if (message.errorCode != 0) {
                EXPECT_EQ(code, 0) << "a second error: " << message.text;
                code = message.errorCode;
            }
        }
        return code;
    }
    std::string ShownText() const { return ui.messages.empty() ? std::string() : ui.messages.back().text; }
};

// ---- The launcher's start-up and self-update ----

class SignedSelfUpdate : public SignedUpdates {
protected:
    ListDownloadingWindows windows;
    // The new updater from the list writes one record and the installed updater writes the other,
    // so starting either of them leaves a file behind.
    const std::string updaterRecord = launcher + "new-updater.record";
    const std::string oldUpdaterRecord = launcher + "old-updater.record";

    void SetUp() override
    {
        SignedUpdates::SetUp();
        // The two runtime installers in the launcher folder are recording programs, so anything
        // that runs them records it instead of installing.
        for (const char* program : {"vc_redist_x64.exe", "vc_redist_x86.exe"})
            testsupport::WriteRecordingProgram(launcher + program);
        // Points the launcher's patch server at nginx's "patch/" folder.
        dir.WriteFile("game/zarnlauncher_config.txt", "PatchServerHostName=" + server->Url("patch/") + "\n");
        ServeSignedTree();
    }

    // The publisher's tree, signed; the install as before any update.
    void ServeSignedTree()
    {
        // Restores the state before any update: the installed updater is written again and the
        // download folder is removed, so nothing an earlier case fetched counts in a later one.
        testsupport::WriteRecordingProgram(launcher + "zarnupdater.exe", oldUpdaterRecord);
        fs::remove_all(data + "download");
        Serve("patch/management_beta.txt", "; signed servers\n");
        Sign("patch/management_beta.txt");
        // The new updater: a program that says it ran.
        testsupport::WriteRecordingProgram(www + "/patch/zarnupdater.exe.pat", updaterRecord);
        const std::string updater = ReadWholeFile(www + "/patch/zarnupdater.exe.pat");
        // A list line is the file name, its size and its MD5, separated by tabs.
        Serve("patch/launcherlist.txt", "zarnupdater.exe.pat\t" + std::to_string(updater.size()) + "\t" +
                                            Mirev::Crypt::MD5::Text(updater.data(), updater.size()) + "\n");
        Sign("patch/launcherlist.txt");
    }

    void Run()
    {
        // Config is reset before each start-up, so a later run in the same test does not reuse
        // settings read by an earlier one.
        Config() = Configuration();
        LauncherApp app(windows, {launcher, documents, launcher + "zarnlauncher"});
        app.InitInstance("");
    }

    // Nothing of the refused list was fetched, installed or started.
    void ExpectNothingFromTheList() const
    {
        EXPECT_FALSE(AnyRequestEndingWith("/zarnupdater.exe.pat"));
        EXPECT_FALSE(fs::exists(data + "download/zarnupdater.exe.pat"));
        EXPECT_FALSE(fs::exists(updaterRecord));
        EXPECT_FALSE(fs::exists(oldUpdaterRecord));
        EXPECT_FALSE(windows.mainShown);
    }
};

TEST_F(SignedSelfUpdate, SignedListInstallsAndStartsTheNewUpdater)
{
    Run();
    EXPECT_EQ(ShownError(), 0) << ShownText();
    const auto record = testsupport::AwaitRecording(updaterRecord);
    ASSERT_TRUE(record);
    // The new updater must be started with the single argument "-zarn".
    EXPECT_EQ(record->arguments, std::vector<std::string>{"-zarn"});
    EXPECT_TRUE(AnyRequestEndingWith("/patch/launcherlist.txt.minisig"));
    EXPECT_TRUE(AnyRequestEndingWith("/patch/management_beta.txt.minisig"));
    // The replay store keeps the newest accepted signature of each file, privately.
    EXPECT_TRUE(AcceptedSignatures(data).Newest(server->Url("patch/launcherlist.txt")));
    // Only the owner's read and write bits may be set among all permission bits; for example, 0644
    // fails here.
    EXPECT_EQ(fs::status(data + AcceptedSignatures::kFileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SignedSelfUpdate, RefusedLauncherListInstallsAndStartsNothing)
{
    // Each case spoils the signed list in one way and names the error and reason text the player
    // must be shown.
    const struct {
        const char* what;
        std::function<void()> spoil;
        int error;
        const char* reason;
    } cases[] = {
        {"tampered after signing",
         [this] {
             // Appending a line after signing changes the content, so the signature no longer
             // matches.
             std::ofstream(www + "/patch/launcherlist.txt", std::ios::app) << "zarnlauncher.exe.pat\t1\tAA\n";
         },
         kMismatch, "signature does not match"},
        {"no signature beside it",
         [this] { fs::remove(www + "/patch/launcherlist.txt.minisig"); }, kMissing,
         "signature missing"},
        {"signed by a key that is not pinned",
         [this] { MinisignSigner().Sign(www + "/patch/launcherlist.txt"); }, kMismatch,
         "signature does not match"},
        {"carrying the management file's signature",
         [this] {
             // The signature is made by the pinned key, but it is the management file's, and it is
             // refused as a mismatch for this list.
             fs::copy_file(www + "/patch/management_beta.txt.minisig", www + "/patch/launcherlist.txt.minisig",
                           fs::copy_options::overwrite_existing);
         },
         kMismatch, "signature does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the freshly signed tree, so one case's spoiling never
        // carries into the next.
        ServeSignedTree();
        c.spoil();
        Run();
        EXPECT_EQ(ShownError(), c.error) << ShownText();
        EXPECT_NE(ShownText().find(c.reason), std::string::npos) << ShownText();
        // The message names the list and then, on the next line, the URL it came from.
        EXPECT_NE(ShownText().find("launcherlist.txt\n" + server->Url("patch/")), std::string::npos) << ShownText();
        ExpectNothingFromTheList();
        // Clearing the recorded messages keeps ShownError to this case's messages.
        ui.Clear();
    }
}

// The management file is checked before the launcher list is ever requested, so start-up stops
// before that request.
TEST_F(SignedSelfUpdate, UnsignedManagementFileStopsStartUp)
{
    fs::remove(www + "/patch/management_beta.txt.minisig");
    Run();
    EXPECT_EQ(ShownError(), kMissing) << ShownText();
    EXPECT_FALSE(AnyRequestEndingWith("/patch/launcherlist.txt"));
    ExpectNothingFromTheList();
}

// With no pinned key, no signature is requested at all, the updater is still started, and the
// launcher's log records that updates are unsigned.
TEST_F(SignedSelfUpdate, WithoutAPinnedKeyNothingIsAskedForAndTheLogSaysSo)
{
    Pin("");
    fs::remove(www + "/patch/launcherlist.txt.minisig");
    fs::remove(www + "/patch/management_beta.txt.minisig");
    Run();
    EXPECT_EQ(ShownError(), 0) << ShownText();
    EXPECT_TRUE(testsupport::AwaitRecording(updaterRecord));
    EXPECT_FALSE(AnyRequestEndingWith(".minisig"));
    EXPECT_NE(ReadWholeFile(data + "zarnlauncher.log").find("updates are unsigned"), std::string::npos);
}

// ---- The game's update through the patch engine ----

class SignedGameUpdate : public SignedUpdates {
protected:
    static constexpr int kFiles = 6;
    std::string game = dir / "install/";
    std::unique_ptr<GameTree> tree;
    std::string listName;
    // The clock handed to the engine is advanced by one on each poll in Update, so time moves on
    // even while the test waits.
    int64_t now = 1'700'000'000;

    void SetUp() override
    {
        SignedUpdates::SetUp();
        fs::create_directories(game);
        Config().launcherDirectory = game;
        // A low retry count keeps refused downloads from being retried for long.
        Config().management.Overwrite("RetryNum", "2");
        Config().management.Overwrite("MasterURL", server->Url("patch/"));
        Config().management.Overwrite("PatchURL", server->Url("patch/"));
        tree = std::make_unique<GameTree>(www + "/patch", GameTree::Options{kFiles, {}, 5});
        // The engine asks for the list under the name its settings give. When that name is not
        // "patchlist.txt", the tree's list is copied under it so the same content is served.
        listName = UpdateEngineSettings::FromConfiguration(false).listName;
        if (listName != "patchlist.txt")
            fs::copy_file(www + "/patch/patchlist.txt", www + "/patch/" + listName,
                          fs::copy_options::overwrite_existing);
    }

    void Update()
    {
        // The model reads the time from `now` rather than from the system clock.
        ThreadDownloadModel model(UpdateEngineSettings::FromConfiguration(false), [this] { return now; });
        model.Start();
        // On failure this assertion ends only Update, and the calling test carries on to its own
        // checks.
        ASSERT_TRUE(Eventually([&] {
            ++now;
            return model.Tick(false) == ThreadDownloadModel::TickResult::Ended;
        }));
    }

    // Each ".pat" request is a game file fetched, so 0 means the refused list led to no download.
    size_t GameFileRequests() const
    {
        size_t count = 0;
        for (const std::string& path : Requested())
            count += path.ends_with(".pat") ? 1 : 0;
        return count;
    }
};

TEST_F(SignedGameUpdate, SignedListInstallsTheGame)
{
    // The list is signed with no trusted comment.
    Sign("patch/" + listName);
    Update();
    EXPECT_EQ(ShownError(), 0) << ShownText();
    EXPECT_TRUE(tree->Differences(game).empty());
}

TEST_F(SignedGameUpdate, RefusedListFetchesAndInstallsNothing)
{
    const std::string list = "patch/" + listName;
    const struct {
        const char* what;
        std::function<void()> spoil;
        int error;
    } cases[] = {
        {"tampered after signing",
         [&] {
             // The list is signed first and then one line break is appended, so the served content
             // differs from what was signed.
             Sign(list);
             std::ofstream(www + "/" + list, std::ios::app) << "\n";
         },
         kMismatch},
        {"another list's content and signature",
         [&] {
             // A list the publisher signed for another name, served under this one.
             Serve("patch/patchlist_old.txt", ReadWholeFile(www + "/" + list));
             Sign("patch/patchlist_old.txt");
             fs::copy_file(www + "/patch/patchlist_old.txt.minisig", www + "/" + list + ".minisig",
                           fs::copy_options::overwrite_existing);
         },
         kMismatch},
        {"no signature", [] {}, kMissing},
        {"signed by a key that is not pinned", [&] { MinisignSigner().Sign(www + "/" + list); },
         kMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The signature left by an earlier case is removed first, so every case starts with an
        // unsigned list.
        fs::remove(www + "/" + list + ".minisig");
        c.spoil();
        Update();
        EXPECT_EQ(ShownError(), c.error) << ShownText();
        EXPECT_EQ(GameFileRequests(), 0u);
        EXPECT_TRUE(fs::is_empty(game));
        ui.Clear();
    }
}

TEST_F(SignedGameUpdate, OlderSignedListAfterANewerOneIsRefused)
{
    const std::string list = "patch/" + listName;
    // The trusted comment carries a timestamp and the list's file name. Once the install has
    // accepted the list signed at 1700002000, a signature of 1700001000 for it is outdated.
    Sign(list, "timestamp:1700002000\tfile:" + listName + "\thashed");
    Update();
    ASSERT_EQ(ShownError(), 0) << ShownText();
    ASSERT_TRUE(tree->Differences(game).empty());

    // An older list, signed by the publisher back then, served again to an
    // install that lost its files, so that any update would fetch them.
    fs::remove_all(game);
    fs::create_directories(game);
    // Requests made by the first update are counted now, so only the second update's requests are
    // compared below.
    const size_t before = GameFileRequests();
    Sign(list, "timestamp:1700001000\tfile:" + listName + "\thashed");
    Update();
    EXPECT_EQ(ShownError(), kOutdated) << ShownText();
    // The refusal came before any game file was requested.
    EXPECT_EQ(GameFileRequests(), before);
    EXPECT_TRUE(fs::is_empty(game));

    // The same timestamp again is the same publication: accepted.
    ui.Clear();
    Sign(list, "timestamp:1700002000\tfile:" + listName + "\thashed");
    Update();
    EXPECT_EQ(ShownError(), 0) << ShownText();
    EXPECT_TRUE(tree->Differences(game).empty());
}

// ---- The pre-download program ----

class SignedPredownload : public SignedUpdates {
protected:
    const std::string content = "next update's data";
    TextTable texts = ProgramTexts("/nonexistent/");

    void SetUp() override
    {
        SignedUpdates::SetUp();
        Serve("precede/data.bin.pat", content);
        // A list of one file, "data.bin.pat", with its size and MD5.
        Serve("precede/patchlist1.txt", "data.bin.pat\t" + std::to_string(content.size()) + "\t" +
                                            Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\n");
    }

    void RunToEnd()
    {
        // The run is told it is at list "1" and is given one list to fetch from nginx's "precede/"
        // folder, with the test's data folder.
        PredownloadCommandLine commandLine;
        commandLine.version = "2.0.0";
        commandLine.dataFolder = data;
        commandLine.baseUrl = server->Url("precede/");
        commandLine.current = "1";
        commandLine.listNames = {"patchlist1.txt"};
        PredownloadRun run(commandLine, launcher, texts);
        // A failed Prepare ends only RunToEnd, and the test's own checks then fail on what was not
        // fetched.
        ASSERT_TRUE(run.Prepare());
        run.StartList();
        EXPECT_TRUE(Eventually([&] { return run.Tick() == PredownloadRun::TickResult::Close; }));
    }
};

TEST_F(SignedPredownload, SignedListIsFetched)
{
    Sign("precede/patchlist1.txt");
    RunToEnd();
    EXPECT_EQ(ShownError(), 0) << ShownText();
    // A fetched file lands in the launcher's "_precede" folder under its name without ".pat".
    EXPECT_EQ(ReadWholeFile(launcher + "_precede/data.bin"), content);
}

TEST_F(SignedPredownload, UnsignedListFetchesNothing)
{
    RunToEnd();
    EXPECT_EQ(ShownError(), kMissing) << ShownText();
    EXPECT_NE(ShownText().find("[No.150]"), std::string::npos) << ShownText();
    EXPECT_FALSE(AnyRequestEndingWith("/data.bin.pat"));
    EXPECT_FALSE(fs::exists(launcher + "_precede/data.bin"));
    // A refused list also leaves no "precede.txt" in the data folder.
    EXPECT_FALSE(fs::exists(data + "precede.txt"));
}

// ---- zarntool given the launcher's deployment file ----

class SignedZarntool : public SignedPredownload {
protected:
    testsupport::ChildProcess::Result Zarntool(std::vector<std::string> arguments)
    {
        // zarntool is a separate process, so its leak-sanitizer suppressions are passed through
        // the environment.
        environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        arguments.insert(arguments.begin(), ZARNTOOL_PATH);
        // zarntool gets the same deployment file and data folder as the launcher, so it checks
        // against the same pinned key and the same stored signatures.
        arguments.insert(arguments.end(), {"--deployment", launcher + "zarn_deployment.txt", "--data-dir", data});
        return testsupport::ChildProcess::Run(arguments);
    }
};

TEST_F(SignedZarntool, ListDownloadAndPatchRefuseWhatTheLauncherRefuses)
{
    const std::string folder = dir / "fetched/";
    fs::create_directories(folder);
    const std::vector<std::string> listDownload{"list-download", "--events", server->Url("precede/patchlist1.txt"),
                                                folder + "patchlist1.txt", server->Url("precede/"), folder};
    auto result = Zarntool(listDownload);
    // Exit code 15 and the "list-refused" event line are how zarntool reports the refused list,
    // with the list name, base URL and reason on one line.
    EXPECT_EQ(result.exitCode, 15) << result.out << result.err;
    EXPECT_NE(result.out.find("list-refused patchlist1.txt " + server->Url("precede/") + " signature missing"),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(AnyRequestEndingWith("/data.bin.pat"));

    Sign("precede/patchlist1.txt");
    result = Zarntool(listDownload);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadWholeFile(folder + "data.bin.pat"), content);

    // The patch engine's list, unsigned, then signed.
    GameTree tree(www + "/game", {3, {}, 7});
    const std::string install = dir / "install";
    const std::vector<std::string> patch{"patch", "--patch-url", server->Url("game/"), "--master-url",
                                         server->Url("game/"), "--dir", install, "--list", "patchlist.txt"};
    result = Zarntool(patch);
    // The patch engine's unsigned list ends with result code 150.
    EXPECT_NE(result.out.find("result code: 150\n"), std::string::npos) << result.out << result.err;
    // No game file under "/game/" may have been requested after the refusal.
    for (const std::string& path : Requested())
        EXPECT_FALSE(path.starts_with("/game/") && path.ends_with(".pat")) << path;
    // Once signed, the same command installs the whole tree.
    Sign("game/patchlist.txt");
    result = Zarntool(patch);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(tree.Differences(install).empty());
}

}  // namespace
