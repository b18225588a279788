// The pre-download run against a real nginx on loopback and real folders,
// ticked the way the window's timer ticks it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PrecedeServer.h"
#include "predownload/PredownloadRun.h"
#include "predownload/ProgramTexts.h"
#include "support/FreePort.h"
#include "testui/RecordingUi.h"

using predownloadtest::ListLine;
using predownloadtest::PrecedeServer;
using testsupport::ReadWholeFile;
using Result = PredownloadRun::TickResult;
namespace fs = std::filesystem;

namespace {

// What the window showed after one tick.
struct Shown {
    int index;  // the list in progress when the tick began
    // Both texts are read right after the tick, in the run's own form such as "50.0 %".
    std::string checking;
    std::string downloading;
};

// strtod reads the leading number and stops at the space, so "50.0 %" gives 50.0; a text with no
// leading number gives 0.
double Percent(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Tests read every box the run showed from ui.messages, so each of them expects exactly one entry.
class PredownloadRunTest : public ::testing::Test {
protected:
    testui::RecordingUi ui;

    // Opens the window and ticks until the run closes it (or a minute passes,
    // which only a hang explains). `onTick` may press buttons.
    std::vector<Shown> RunToEnd(PredownloadRun& run, const std::function<void(const Shown&)>& onTick = {})
    {
        // Mirrors the dialog's order: Prepare, StartList, then one Tick per timer beat. If Prepare
        // fails, the result is empty and nothing is ticked.
        std::vector<Shown> shown;
        if (!run.Prepare())
            return shown;
        run.StartList();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            // Read before Tick, so a tick that moves on to the next list is still recorded under
            // the list it began in.
            const int index = run.ListIndex();
            // The closing tick is not recorded inside the loop; the entry pushed after the loop
            // stands for it.
            if (run.Tick() == Result::Close)
                break;
            shown.push_back({index, run.CheckingText(), run.DownloadingText()});
            if (onTick)
                onTick(shown.back());
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the run never ended";
                break;
            }
            // 20 ms instead of the window's 500 ms keeps the tests short while keeping the same
            // tick-driven flow.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The final state after Close is always pushed, so shown.back() holds the finished texts
        // whenever Prepare succeeded.
        shown.push_back({run.ListIndex(), run.CheckingText(), run.DownloadingText()});
        return shown;
    }

    // No edition file can exist below this folder, so the built-in Japanese table is used and the
    // Japanese captions below apply.
    TextTable texts = ProgramTexts("/nonexistent/");
};

// The first list holds only what an earlier run fetched into "_precede". The
// second fetches three files, slowly enough to be seen on the way, and copies
// one the game already has unchanged.
class TwoLists : public PredownloadRunTest {
protected:
    // At 40 KB per second the 60000-byte pak takes well over a second, so many 20 ms ticks see the
    // second list in progress.
    PrecedeServer server{"limit_rate 40k;"};
    const std::string pak = testsupport::RandomBytes(60000, 1);
    const std::string exe = testsupport::RandomBytes(3000, 2);

    void SetUp() override
    {
        // old.pak already sits in "_precede" with the exact content the first list names, so it
        // must never be requested (checked below).
        fs::create_directories(server.precede + "data");
        std::ofstream(server.precede + "data/old.pak", std::ios::binary) << "fetched last time";
        // The game's same.pak has the same content as the ".pat" entry, so it is copied from the
        // game instead of fetched.
        server.WriteInGame("data/same.pak", "already in the game");
        server.AddList("patchlist1.txt", {{"data/old.pak", "fetched last time"}});
        // Entries ending in ".pat" are installed without the suffix; "notes.txt" has none and
        // keeps its name.
        server.AddList("patchlist2.txt", {{"data/new.pak.pat", pak},
                                          {"zarnnext.exe.pat", exe},
                                          {"notes.txt", "notes"},
                                          {"data/same.pak.pat", "already in the game"}});
    }
};

TEST_F(TwoLists, FetchesEveryListInstallsWithoutPatAndRecordsThePart)
{
    PredownloadRun run(server.CommandLine({"patchlist1.txt", "patchlist2.txt"}), server.game, texts);
    const std::vector<Shown> shown = RunToEnd(run);

    // The second list starts at half of the whole and only goes up.
    double last = 50.0;
    bool sawSecond = false;
    for (const Shown& s : shown) {
        if (s.index != 1)
            continue;
        if (!sawSecond) {
            EXPECT_EQ(s.downloading, "50.0 %");
        }
        sawSecond = true;
        // Checking never falls back below half once the second list is under way.
        EXPECT_GE(Percent(s.checking), 50.0) << s.checking;
        EXPECT_GE(Percent(s.downloading), last) << s.downloading;
        last = Percent(s.downloading);
    }
    EXPECT_TRUE(sawSecond);
    EXPECT_EQ(shown.back().checking, "100.0 %");
    EXPECT_EQ(shown.back().downloading, "100.0 %");

    EXPECT_EQ(ReadWholeFile(server.precede + "data/new.pak"), pak);
    EXPECT_EQ(ReadWholeFile(server.precede + "zarnnext.exe"), exe);
    EXPECT_EQ(ReadWholeFile(server.precede + "notes.txt"), "notes");
    EXPECT_FALSE(fs::exists(server.precede + "data/new.pak.pat"));
    EXPECT_FALSE(fs::exists(server.precede + "zarnnext.exe.pat"));
    EXPECT_EQ(ReadWholeFile(server.precede + "data/same.pak"), "already in the game");
    // Zero requests for both names proves that old.pak and same.pak were satisfied from local
    // files.
    EXPECT_EQ(server.Requests("data/old.pak") + server.Requests("data/same.pak.pat"), 0u);
    struct stat status {};
    ASSERT_EQ(::stat((server.precede + "zarnnext.exe").c_str(), &status), 0);
    // The mask 07777 drops the file-type bits of st_mode, leaving only the permissions the install
    // set.
    EXPECT_EQ(status.st_mode & 07777, 0755u);

    // The record is "version<TAB>current", here "9.9.9" and "2" from CommandLine, written only
    // after every list finished.
    EXPECT_EQ(ReadWholeFile(server.data + "precede.txt"), "9.9.9\t2");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, PredownloadRun::kFinishedText);
    EXPECT_EQ(ui.messages[0].caption, "ZARN precede downloader");
    EXPECT_EQ(ui.messages[0].text, "ダウンロードが完了しました。");
}

TEST_F(TwoLists, CancelDuringTheSecondListKeepsTheOldRecord)
{
    // An earlier record that a cancelled run must leave as it is.
    std::ofstream(server.data + "precede.txt") << "9.9.9\t0";
    PredownloadRun run(server.CommandLine({"patchlist1.txt", "patchlist2.txt"}), server.game, texts);
    int pressed = 0;
    RunToEnd(run, [&](const Shown& s) {
        // The first tick of the second list presses Cancel once; every later tick checks that
        // pressing again returns false.
        if (s.index == 1 && !run.Cancelled()) {
            EXPECT_TRUE(run.PressCancel());
            ++pressed;
        } else if (run.Cancelled()) {
            EXPECT_FALSE(run.PressCancel()) << "a second press does nothing";
        }
    });
    EXPECT_EQ(pressed, 1);
    // Still "0": cancelling never writes the new current value "2".
    EXPECT_EQ(ReadWholeFile(server.data + "precede.txt"), "9.9.9\t0");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, PredownloadRun::kCancelledText);
    EXPECT_EQ(ui.messages[0].caption, "ZARN precede downloader");
    EXPECT_EQ(ui.messages[0].text, "ダウンロードをキャンセルしました。");
}

TEST_F(PredownloadRunTest, UnwritableDataFolderFetchesEverythingThenReportsTheRecordPath)
{
    PrecedeServer server;
    server.AddList("patchlist0.txt", {{"a.bin.pat", "content a"}});
    // Below a regular file nothing can be created, not even by root.
    std::ofstream(server.root / "blocker") << "a file";
    auto commandLine = server.CommandLine({"patchlist0.txt"});
    // The record path becomes root/blocker/precede.txt, which cannot be created because "blocker"
    // is a regular file.
    commandLine.dataFolder = server.root / "blocker/";
    PredownloadRun run(commandLine, server.game, texts);
    RunToEnd(run);

    // The download itself completes; the failure appears only when the record is written at the
    // end.
    EXPECT_EQ(ReadWholeFile(server.precede + "a.bin"), "content a");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, PredownloadRun::kWriteFailedText);
    EXPECT_EQ(ui.messages[0].caption, "ZARN precede downloader");
    // Text 133, a newline, then the record's full path.
    EXPECT_EQ(ui.messages[0].text, texts.Text(133) + "\n" + server.root / "blocker/precede.txt");
}

// Every failure ends the run with one error box and no record.
TEST_F(PredownloadRunTest, FailuresShowOneErrorBoxAndStop)
{
    const struct {
        const char* what;
        std::vector<std::string> lists;
        std::vector<predownloadtest::ListFile> files;  // of "patchlist1.txt"
        // When true, patchlist1.txt is never added, so the server answers 404 for it.
        bool listMissing;
        int textNumber;
        std::string detail;  // after the text; "{precede}" and "{base}" are replaced
    } cases[] = {
        {"list 404", {"patchlist1.txt", "patchlist2.txt"}, {}, true, 132,
         "HTTP Status:404\n{precede}patchlist1.txt"},
        {"file 404", {"patchlist1.txt"}, {{"gone.bin", "gone"}}, false, 132, "HTTP Status:404\n{precede}gone.bin"},
        {"list name leaving the folder", {"../patchlist1.txt"}, {}, false, 132, "../patchlist1.txt"},
        {"absolute list name", {"/tmp/patchlist1.txt"}, {}, false, 132, "/tmp/patchlist1.txt"},
        {"backslash list name", {"..\\patchlist1.txt"}, {}, false, 132, "..\\patchlist1.txt"},
        {"move onto a folder", {"patchlist1.txt"}, {{"data/c.pak.pat", "c"}}, false, 133, "{precede}data/c.pak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrecedeServer server;
        ui.Clear();
        if (!c.listMissing)
            server.AddList("patchlist1.txt", c.files);
        // The second list is always served, so zero requests for it shows the run stopped after
        // the first failure.
        server.AddList("patchlist2.txt", {{"two.bin", "two"}});
        // "gone.bin" is in the list but not on the server.
        fs::remove(server.root / "server/precede/gone.bin");
        // Created in every case, but only the "move onto a folder" case installs data/c.pak, which
        // then cannot replace a non-empty folder.
        fs::create_directories(server.precede + "data/c.pak/inside");

        PredownloadRun run(server.CommandLine(c.lists), server.game, texts);
        RunToEnd(run);

        std::string detail = c.detail;
        if (const auto at = detail.find("{precede}"); at != std::string::npos)
            detail.replace(at, 9, server.precede);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].textNumber, c.textNumber);
        EXPECT_EQ(ui.messages[0].captionNumber, PredownloadRun::kErrorCaption);
        EXPECT_EQ(ui.messages[0].caption, "ダウンロードエラー");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(ui.messages[0].text, texts.Text(c.textNumber) + detail);
        EXPECT_EQ(server.Requests("patchlist2.txt"), 0u) << "no list after a failed one";
        EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
        // The list itself must not be left in the game folder.
        EXPECT_FALSE(fs::exists(server.game + "patchlist1.txt"));
    }
}

TEST_F(PredownloadRunTest, TheDownloadersLateEventsBringNoSecondErrorBox)
{
    PrecedeServer server;
    server.AddList("patchlist1.txt", {{"gone.bin", "gone"}});
    fs::remove(server.root / "server/precede/gone.bin");
    PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
    RunToEnd(run);
    ASSERT_EQ(ui.messages.size(), 1u);

    // The window's timer keeps ticking under the box while the stopped
    // downloader may still report.
    for (const auto type : {Mirev::Http::ManagerInfo::kCancelled, Mirev::Http::ManagerInfo::kNetworkError}) {
        Mirev::Http::ManagerInfo late;
        late.type = type;
        run.OnEvent(late);
        EXPECT_EQ(run.Tick(), Result::Continue);
    }
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(run.GetRunState(), PredownloadRun::kDone);
}

TEST_F(PredownloadRunTest, APrecedeFolderThatCannotBeMadeIsAWriteError)
{
    PrecedeServer server;
    server.AddList("patchlist1.txt", {{"a.bin", "a"}});
    std::ofstream(server.game + "_precede") << "a file where the folder goes";
    PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
    RunToEnd(run);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, PredownloadRun::kWriteFailedText);
    // Here the detail is the "_precede" path itself, which could not be created as a folder.
    EXPECT_EQ(ui.messages[0].text, texts.Text(133) + server.precede);
    EXPECT_EQ(run.GetErrorKind(), PredownloadRun::kWriteFailed);
    // The failure comes before any network request, so not even the list was fetched.
    EXPECT_EQ(server.Requests("patchlist1.txt"), 0u);
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
}

TEST_F(PredownloadRunTest, NothingListeningIsAWinHttpError)
{
    PrecedeServer server;
    auto commandLine = server.CommandLine({"patchlist1.txt"});
    // A free port has nothing listening, so the connection fails. The detail is then a WinHTTP
    // error number, not an HTTP status.
    commandLine.baseUrl = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/precede/";
    PredownloadRun run(commandLine, server.game, texts);
    RunToEnd(run);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].captionNumber, PredownloadRun::kErrorCaption);
    EXPECT_EQ(ui.messages[0].text, texts.Text(132) + "WinHTTP Error:12029");
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
}

// Names in a list that would leave "_precede" end the run; none is written.
TEST_F(PredownloadRunTest, ListNamesLeavingThePrecedeFolderAreRejected)
{
    // Parent steps, absolute paths, a drive letter and backslash separators: each must end the run
    // as kUnsafeName.
    const char* names[] = {"../up.bin", "data/../../back.bin", "/abs.bin", "C:\\drive.bin", "data\\..\\..\\slash.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        PrecedeServer server;
        ui.Clear();
        // Serve, unlike AddList, serves only the raw list, so no file exists on the server at the
        // escaping name.
        server.Serve("patchlist1.txt", ListLine("fine.bin", "fine") + ListLine(name, "escaped"));
        server.Serve("fine.bin", "fine");
        PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
        RunToEnd(run);

        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].textNumber, 132);
        // rfind(…, 0) == 0 is a prefix test: the text starts with text 132 followed directly by
        // the rejected name.
        EXPECT_EQ(ui.messages[0].text.rfind(texts.Text(132) + name, 0), 0u) << ui.messages[0].text;
        EXPECT_EQ(run.GetErrorKind(), PredownloadRun::kUnsafeName);
        // Walks the whole root (game, data and server folders), so an escaped write anywhere below
        // it would be caught.
        for (const auto& entry : fs::recursive_directory_iterator(server.root.Path())) {
            if (entry.is_regular_file()) {
                EXPECT_NE(testsupport::ReadWholeFile(entry.path().string()), "escaped") << entry.path();
            }
        }
        EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
    }
}

}  // namespace

TEST_F(PredownloadRunTest, ListNamesStayInsideTheFolderAndLeftoversGo)
{
    PrecedeServer server;
    const std::string outside = server.root / "outside/";
    fs::create_directories(outside);
    fs::create_directories(server.precede);
    // Writing data/new.pak through this link must fail instead of landing in "outside".
    fs::create_symlink(outside, server.precede + "data");  // _precede/data -> a folder outside
    // A run killed mid-file left its temporary file; pid 2^22+1 is above Linux's pid limit.
    const std::string leftover = server.precede + "a b.pat.zarn-4194305.tmp";
    std::ofstream(leftover) << "half";
    server.AddList("patchlist1.txt", {{"a b.pat", "spaced"}, {"data/new.pak.pat", "new"}});

    PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
    RunToEnd(run);

    // "a b" comes first in the list, so it is installed before data/new.pak fails on the link.
    EXPECT_EQ(ReadWholeFile(server.precede + "a b"), "spaced") << "a name with a space is fetched and installed";
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing is written through the link";
    EXPECT_EQ(run.GetErrorKind(), PredownloadRun::kWriteFailed);
    // The recorded code is ELOOP, so the failure came from refusing the link, not from a missing
    // folder.
    EXPECT_EQ(run.GetErrorCode(), ELOOP);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, PredownloadRun::kWriteFailedText);
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
}
