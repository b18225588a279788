// The list download run against real servers on loopback and real folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "foundation/Crypt/MD5.h"
#include "host/NumberedError.h"
#include "host/TextTable.h"
#include "http/PartialRecord.h"
#include "patchuilogic/ListDownloadError.h"
#include "patchuilogic/ListDownloadModel.h"
#include "platform/HttpErrors.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::Eventually;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
using Result = ListDownloadModel::TickResult;
namespace fs = std::filesystem;

namespace {

// One list line: name, byte size and MD5 text, separated by tabs and ended with a newline.
std::string Line(const std::string& name, const std::string& content)
{
    return name + "\t" + std::to_string(content.size()) + "\t" +
           Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\n";
}

std::vector<int> ErrorCodes(const testui::RecordingUi& ui)
{
    std::vector<int> codes;
    for (const Message& message : ui.messages)
        codes.push_back(message.errorCode);
    return codes;
}

// Each test gets a temporary root with a server folder, a game folder and a documents folder with
// download/ under it. A recording UI collects the messages, and offers counts predownload
// callbacks.
class ListDownload : public ::testing::Test {
protected:
    TemporaryDirectory root;
    std::string server = root / "server";
    // game and documents end with "/" because the code under test appends names without adding a
    // separator.
    std::string game = root / "game/";
    std::string documents = root / "documents/";
    std::string downloads = documents + "download/";
    testui::RecordingUi ui;
    int offers = 0;

    void SetUp() override { fs::create_directories(server); }

    std::string Write(const std::string& path, const std::string& content) const
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    ListDownloadSetup Setup(const std::string& baseUrl, bool launcherMode, const std::string& listName = {},
                            bool report = false, bool skipVersionCheck = false)
    {
        ListDownloadSetup setup;
        setup.launcherMode = launcherMode;
        setup.listName = launcherMode ? ListDownloadSetup::kLauncherListName : listName;
        setup.report = report;
        setup.skipVersionCheck = skipVersionCheck;
        setup.launcherDirectory = game;
        setup.documentDirectory = documents;
        // List and version addresses are the server base plus the name, so BaseUrl must end with a
        // separator.
        setup.listUrl = baseUrl + setup.listName;
        setup.fileBaseUrl = baseUrl;
        setup.versionUrl = baseUrl + "version.ver";
        setup.offerPredownload = [this] { ++offers; };
        return setup;
    }

    // Ticks as the window's timer does until the run has been completed.
    static Result Run(ListDownloadModel& model)
    {
        EXPECT_TRUE(model.Start());
        Result result = Result::Continue;
        // Start must succeed; then the model is ticked until it gives a result other than
        // Continue, and that result is returned.
        EXPECT_TRUE(Eventually([&] { return (result = model.Tick()) != Result::Continue; }));
        return result;
    }
};

}  // namespace

TEST_F(ListDownload, LauncherModeKeepsTheDownloadsAndReplacesOnlyTheUpdater)
{
    const std::string launcherBytes = testsupport::RandomBytes(200'000, 1);
    const std::string updaterBytes = testsupport::RandomBytes(30'000, 2);
    Write(server + "/zarnlauncher.exe.pat", launcherBytes);
    Write(server + "/zarnupdater.exe.pat", updaterBytes);
    // The server lists both launcher files with their true sizes and MD5s, so both are downloaded.
    Write(server + "/launcherlist.txt", Line("zarnlauncher.exe.pat", launcherBytes) +
                                            Line("zarnupdater.exe.pat", updaterBytes));
    Write(game + "zarnupdater.exe", "old updater");
    Write(game + "zarnlauncher.exe", "old launcher");
    // A leftover named in kLauncherFiles, and a file that is not one of them.
    Write(downloads + "zarndownload.exe.pat", "left from an earlier run");
    Write(downloads + "notes.txt", "not ours to remove");
    NginxServer nginx(server);

    ListDownloadModel model(Setup(nginx.BaseUrl(), true));
    EXPECT_EQ(Run(model), Result::Close);

    // Exactly one text, number 121, is shown.
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{121});
    EXPECT_EQ(model.GetRunState(), ListDownloadModel::kFinished);
    EXPECT_EQ(model.ErrorKind(), kListNoError);
    EXPECT_FALSE(model.NothingToInstall());
    EXPECT_FALSE(model.Cancelled());
    EXPECT_EQ(model.OverallPercent(), 100);
    EXPECT_EQ(model.StagePercent(), 100);
    EXPECT_EQ(model.CountText(), "ファイル数:      1 / 2 ( 66 %)") << "the second file's progress";

    EXPECT_TRUE(ReadWholeFile(downloads + "zarnlauncher.exe.pat") == launcherBytes);
    // Launcher mode leaves the launcher's .pat in the download folder and the installed launcher
    // untouched.
    EXPECT_EQ(ReadWholeFile(game + "zarnlauncher.exe"), "old launcher") << "the updater puts it in place";
    EXPECT_TRUE(ReadWholeFile(game + "zarnupdater.exe") == updaterBytes);
    // ReplaceUpdater copied the new updater into place and kept the old one as .bak.
    EXPECT_EQ(ReadWholeFile(game + "zarnupdater.exe.bak"), "old updater");
    // RemoveLauncherLeftovers deletes only the listed names, so notes.txt survives.
    EXPECT_FALSE(fs::exists(downloads + "zarndownload.exe.pat"));
    EXPECT_TRUE(fs::exists(downloads + "notes.txt"));
}

TEST_F(ListDownload, ALauncherListWithNothingNewEndsQuietly)
{
    const std::string launcherBytes = testsupport::RandomBytes(5000, 3);
    Write(server + "/launcherlist.txt", Line("zarnlauncher.exe.pat", launcherBytes));
    // The download folder already holds the file with the listed content, so there is nothing new.
    Write(downloads + "zarnlauncher.exe.pat", launcherBytes);
    NginxServer nginx(server);

    ListDownloadModel model(Setup(nginx.BaseUrl(), true));
    EXPECT_EQ(Run(model), Result::Close);

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(model.NothingToInstall());
    EXPECT_EQ(model.ErrorKind(), kListNoError);
    EXPECT_EQ(model.GetRunState(), ListDownloadModel::kFinished);
    // The file is never requested, and leftovers are not removed when nothing was downloaded.
    EXPECT_EQ(nginx.RequestCount("/zarnlauncher.exe.pat"), 0u);
    EXPECT_TRUE(fs::exists(downloads + "zarnlauncher.exe.pat")) << "no leftover removal without a download";
}

TEST_F(ListDownload, ListModeInstallsEachFileAndFetchesTheVersion)
{
    const std::string data = testsupport::RandomBytes(150'000, 4);
    const std::string tool = testsupport::RandomBytes(4000, 5);
    Write(server + "/data/x.pat", data);
    Write(server + "/bin/tool.exe.pat", tool);
    Write(server + "/patchlist_always.txt", Line("data/x.pat", data) + Line("bin/tool.exe.pat", tool));
    Write(server + "/version.ver", "2.0.1\n");
    Write(game + "data/x", "old data");
    // An older version file in documents, to be replaced by the server's.
    Write(documents + "version.ver", "1.0.0\n");
    NginxServer nginx(server);

    ListDownloadModel model(Setup(nginx.BaseUrl(), false, "patchlist_always.txt"));
    EXPECT_EQ(Run(model), Result::Close);

    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{119});
    EXPECT_EQ(model.ErrorKind(), kListNoError);
    EXPECT_TRUE(ReadWholeFile(game + "data/x") == data);
    // Install renamed x.pat to x, so no suffixed copy remains.
    EXPECT_FALSE(fs::exists(game + "data/x.pat"));
    EXPECT_TRUE(ReadWholeFile(game + "bin/tool.exe") == tool);
    struct stat info {};
    ASSERT_EQ(::stat((game + "bin/tool.exe").c_str(), &info), 0);
    // tool.exe ends in .exe, so its permissions were repaired to 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(ReadWholeFile(documents + "version.ver"), "2.0.1\n");
    // The list itself stays in the download folder.
    EXPECT_TRUE(fs::exists(downloads + "patchlist_always.txt"));
}

TEST_F(ListDownload, ListModeTakesWhatThePredownloadFetched)
{
    const std::string data = testsupport::RandomBytes(80'000, 6);
    Write(server + "/patchlist_always.txt", Line("data/x.pat", data));
    Write(server + "/version.ver", "2.0.1\n");
    // The file already sits under _precede/ with the listed content.
    Write(game + "_precede/data/x", data);
    NginxServer nginx(server);

    // report and skipVersionCheck are both true here.
    ListDownloadModel model(Setup(nginx.BaseUrl(), false, "patchlist_always.txt", true, true));
    EXPECT_EQ(Run(model), Result::Close);

    EXPECT_EQ(model.ErrorKind(), kListNoError);
    EXPECT_TRUE(ReadWholeFile(game + "data/x") == data);
    // The predownloaded file is used, and its .pat is never fetched.
    EXPECT_EQ(nginx.RequestCount("/data/x.pat"), 0u);
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{119});
    // No predownload is offered, because files were installed.
    EXPECT_EQ(offers, 0) << "files were installed";
}

TEST_F(ListDownload, NothingToInstallIsToldAsTheCallerAsked)
{
    const std::string data = testsupport::RandomBytes(3000, 7);
    Write(server + "/patchlist_always.txt", Line("data/y", data));
    Write(server + "/version.ver", "2.0.1\n");
    // The game already holds the listed file, so every case has nothing to install.
    Write(game + "data/y", data);
    NginxServer nginx(server);

    const struct {
        bool report;
        bool skipVersionCheck;
        std::vector<int> texts;
        bool versionFetched;
        // Text 120 is shown only without report, the version is fetched only without skip, and the
        // predownload is offered only when both flags are set.
        int offers;
    } cases[] = {
        {false, false, {120}, true, 0},
        {false, true, {120}, false, 0},
        {true, false, {}, true, 0},
        {true, true, {}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.report ? "report" : "no report") + (c.skipVersionCheck ? ", skip" : ""));
        // The version file is removed before each case, so its presence shows whether that case
        // fetched it.
        fs::remove(documents + "version.ver");
        ui.Clear();
        offers = 0;
        ListDownloadModel model(Setup(nginx.BaseUrl(), false, "patchlist_always.txt", c.report, c.skipVersionCheck));
        EXPECT_EQ(Run(model), Result::Close);
        EXPECT_TRUE(model.NothingToInstall());
        EXPECT_EQ(model.ErrorKind(), kListNoError);
        EXPECT_EQ(ui.TextNumbers(), c.texts);
        EXPECT_EQ(fs::exists(documents + "version.ver"), c.versionFetched);
        EXPECT_EQ(offers, c.offers);
    }
}

TEST_F(ListDownload, FailuresEndInTheirKindAndOneBox)
{
    const std::string data = testsupport::RandomBytes(2000, 8);
    const std::string list = Line("data/x.pat", data);
    const std::string target = game + "data/x.pat";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, FaultServer::Behavior>> routes;
        // A folder with a file inside stands where data/x is to go, so renaming x.pat onto it
        // fails with EISDIR.
        bool blockTarget;  // a folder with content where the file is to go
        int kind;
        int64_t code;
        std::string file;
        std::vector<int> boxes;
    } cases[] = {
        {"file missing", {{"/patchlist_always.txt", {200, list}}}, false, kListFileHttpStatus, 404, target, {100}},
        {"file busy",
         {{"/patchlist_always.txt", {200, list}}, {"/data/x.pat", {503, "busy"}}},
         false, kListFileHttpStatus, 503, target, {101}},
        {"list missing", {}, false, kListHttpStatus, 404, downloads + "patchlist_always.txt", {100}},
        {"version missing", {{"/patchlist_always.txt", {200, list}}, {"/data/x.pat", {200, data}}}, false,
         kListVersionCheckFailed, 404, "", {103}},
        {"move fails",
         {{"/patchlist_always.txt", {200, list}}, {"/data/x.pat", {200, data}}},
         true, kListMoveFailed, EISDIR, target, {104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty game folder.
        fs::remove_all(game);
        if (c.blockTarget)
            Write(game + "data/x/inside", "");
        ui.Clear();
        FaultServer faults;
        for (const auto& [path, behavior] : c.routes)
            faults.SetRoute(path, behavior);
        ListDownloadModel model(Setup(faults.BaseUrl(), false, "patchlist_always.txt"));
        EXPECT_EQ(Run(model), Result::Close);
        EXPECT_EQ(model.ErrorKind(), c.kind);
        EXPECT_EQ(model.ErrorCode(), c.code);
        EXPECT_EQ(model.ErrorFile(), c.file);
        EXPECT_EQ(model.GetRunState(), ListDownloadModel::kFinished);
        // Each failure shows exactly one box.
        EXPECT_EQ(ErrorCodes(ui), c.boxes);
    }
}

TEST_F(ListDownload, TheBoxOfAMissingFileNamesStatusAndFile)
{
    Write(server + "/patchlist_always.txt", Line("data/x.pat", "bytes"));
    NginxServer nginx(server);
    ListDownloadModel model(Setup(nginx.BaseUrl(), false, "patchlist_always.txt"));
    Run(model);
    const std::string detail = "HTTP Status:404\nFilename:" + game + "data/x.pat";
    ASSERT_EQ(ui.messages.size(), 1u);
    // The box text is built as NumberedErrorMessage would build it, with the status and the game
    // path as detail.
    EXPECT_EQ(ui.messages[0].text, NumberedErrorMessage(Texts(), 100, &detail)->text);
}

TEST_F(ListDownload, CancelDuringAFileStopsWhenItEndsAndShowsNothing)
{
    const std::string data = testsupport::RandomBytes(100'000, 9);
    FaultServer faults;
    faults.SetRoute("/patchlist_always.txt", {200, Line("data/x.pat", data) + Line("data/z.pat", data)});
    FaultServer::Behavior slow{200, data};
    // The first file's body pauses for 500 ms partway through, leaving time to cancel during it.
    slow.stallMidBodyMs = 500;
    faults.SetRoute("/data/x.pat", slow);
    faults.SetRoute("/data/z.pat", {200, data});

    ListDownloadModel model(Setup(faults.BaseUrl(), false, "patchlist_always.txt"));
    ASSERT_TRUE(model.Start());
    // The test waits until the slow file has been requested, so the cancel lands mid-file.
    ASSERT_TRUE(Eventually([&] { return faults.RequestCount("/data/x.pat") == 1; }));
    EXPECT_EQ(model.PressCancel(), ListDownloadModel::CancelResult::ShowCancelWindow);
    Result result = Result::Continue;
    ASSERT_TRUE(Eventually([&] { return (result = model.Tick()) != Result::Continue; }));

    // After a cancel the result is Completed, not Close.
    EXPECT_EQ(result, Result::Completed) << "the cancellation window closes the window";
    EXPECT_TRUE(model.Cancelled());
    EXPECT_EQ(model.ErrorKind(), kListCancelled);
    EXPECT_EQ(model.GetRunState(), ListDownloadModel::kFinished);
    EXPECT_TRUE(ui.messages.empty());
    // The file that was being fetched when the cancel came is not installed, and the second file
    // is never requested.
    EXPECT_FALSE(fs::exists(game + "data/x")) << "a cancelled file is not installed";
    EXPECT_EQ(faults.RequestCount("/data/z.pat"), 0u);
    // Once the run has ended, a further press of cancel closes the window.
    EXPECT_EQ(model.PressCancel(), ListDownloadModel::CancelResult::Close);
}

TEST_F(ListDownload, ClosingDuringAStalledDownloadStopsCleanly)
{
    const std::string data = testsupport::RandomBytes(100'000, 10);
    FaultServer faults;
    faults.SetRoute("/patchlist_always.txt", {200, Line("data/x.pat", data)});
    FaultServer::Behavior stalled{200, data};
    // The body stalls for a minute, far longer than the test waits.
    stalled.stallMidBodyMs = 60'000;
    faults.SetRoute("/data/x.pat", stalled);

    auto model = std::make_unique<ListDownloadModel>(Setup(faults.BaseUrl(), false, "patchlist_always.txt"));
    ASSERT_TRUE(model->Start());
    ASSERT_TRUE(Eventually([&] { return faults.RequestCount("/data/x.pat") == 1; }));
    EXPECT_EQ(model->PressCancel(), ListDownloadModel::CancelResult::ShowCancelWindow);
    // The stalled file holds the run, so the tick just after cancelling still gives Continue.
    EXPECT_EQ(model->Tick(), Result::Continue) << "the file has not ended";
    EXPECT_EQ(model->ErrorKind(), kListCancelled) << "callers that read it now see the cancellation";
    // Destroying the model while the request still stalls has to return before the server is
    // stopped.
    model.reset();
    faults.Stop();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ListDownload, ADownloaderThatCannotStartEndsInAnErrorWithItsBox)
{
    const struct {
        const char* name;
        bool launcherMode;
        std::string listName;
        std::function<void(ListDownloadSetup&)> arrange;
        int kind;
        int64_t code;
        std::string file;
        int box;
    } cases[] = {
        {"data folder is a file", true, "",
         [&](ListDownloadSetup& s) { s.documentDirectory = Write(root / "a file", "") + "/"; }, kListWriteFailed,
         ENOTDIR, root / "a file/download/", 106},
        {"list folder is a file", false, "lists/patchlist_always.txt",
         [&](ListDownloadSetup&) { Write(downloads + "lists", ""); }, kListWriteFailed, ENOTDIR,
         downloads + "lists/patchlist_always.txt", 106},
        {"list address unusable", false, "patchlist_always.txt",
         [](ListDownloadSetup& s) { s.listUrl = "no address"; }, kListNetworkError,
         platform::http::kErrorInvalidUrl, "no address", 103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        ui.Clear();
        // Port 1 on loopback serves nothing, so these cases end before any download takes place.
        ListDownloadSetup setup = Setup("http://127.0.0.1:1/", c.launcherMode, c.listName);
        c.arrange(setup);
        ListDownloadModel model(setup);
        EXPECT_FALSE(model.Start());
        // Start-up reads these: anything but an error would run the updater.
        EXPECT_EQ(model.ErrorKind(), c.kind);
        EXPECT_FALSE(model.NothingToInstall());
        EXPECT_EQ(model.ErrorCode(), c.code);
        EXPECT_EQ(model.ErrorFile(), c.file);
        EXPECT_EQ(model.GetRunState(), ListDownloadModel::kFinished);
        // After a failed Start, the first tick closes the window, and exactly one box has been
        // shown.
        EXPECT_EQ(model.Tick(), Result::Close);
        EXPECT_EQ(ErrorCodes(ui), std::vector<int>{c.box});
    }
}

TEST_F(ListDownload, TheStageBarFollowsAFileWhileItArrives)
{
    const std::string data = testsupport::RandomBytes(200'000, 11);
    FaultServer faults;
    faults.SetRoute("/patchlist_always.txt", {200, Line("data/x.pat", data)});
    FaultServer::Behavior halfThenStall{200, data};
    halfThenStall.stallMidBodyMs = 60'000;
    faults.SetRoute("/data/x.pat", halfThenStall);

    auto model = std::make_unique<ListDownloadModel>(Setup(faults.BaseUrl(), false, "patchlist_always.txt"));
    ASSERT_TRUE(model->Start());
    // Half the only file is in, and it stays so.
    EXPECT_TRUE(Eventually([&] {
        // The test ticks until the stage bar shows half of the only file.
        model->Tick();
        return model->StagePercent() == 50;
    })) << model->StagePercent();
    // The overall bar maps the stage to 10 to 100: 50 * 90 / 100 + 10 = 55.
    EXPECT_EQ(model->OverallPercent(), 50 * 90 / 100 + 10);
    EXPECT_EQ(model->CountText(), "ファイル数:      0 / 1 ( 50 %)");
    model->PressCancel();
    model.reset();
    faults.Stop();
}

TEST_F(ListDownload, AResumedPartShortensTheTimeLeftWithoutRaisingTheRate)
{
    constexpr size_t kMiB = 1 << 20;
    const std::string big = testsupport::RandomBytes(12 * kMiB + 5, 12);
    const std::string rest = big.substr(10 * kMiB);
    const std::string second = testsupport::RandomBytes(kMiB, 13);
    // A fake clock in whole seconds, moved by hand so the rates are exact.
    std::atomic<int64_t> now{1'700'000'000};

    // The time left once the first file is in and the second has stalled
    // half-way, with a minute passing at each tick; `part` is kept on the
    // disk for the first file.
    auto timeLeft = [&](const std::string& first, const std::string& part) {
        fs::remove_all(game);
        if (!part.empty()) {
            Write(game + Mirev::Http::PartialRecord::PartialName("data/a.pat"), part);
            const Mirev::Http::PartialRecord record{first.size(), Mirev::Crypt::MD5::Text(first.data(), first.size()),
                                                    "", part.size()};
            // The partial file and its record describe a resume of data/a.pat.
            EXPECT_TRUE(record.Save(game, "data/a.pat"));
        }
        FaultServer faults;
        faults.SetRoute("/patchlist_always.txt", {200, Line("data/a.pat", first) + Line("data/z.pat", second)});
        faults.SetRoute("/data/a.pat", {200, first});
        FaultServer::Behavior stalled{200, second};
        stalled.stallMidBodyMs = 60'000;
        faults.SetRoute("/data/z.pat", stalled);

        auto model = std::make_unique<ListDownloadModel>(Setup(faults.BaseUrl(), false, "patchlist_always.txt"),
                                                         [&] { return now.load(); });
        EXPECT_TRUE(model->Start());
        // The wait ends when the first file is done and the second has started.
        EXPECT_TRUE(Eventually([&] { return model->CountText() == "ファイル数:      1 / 2 ( 66 %)"; }));
        EXPECT_TRUE(ReadWholeFile(game + "data/a") == first);
        // The bar counts the first file whole, kept bytes included.
        EXPECT_GE(model->StagePercent(), static_cast<int>(first.size() * 100 / (first.size() + second.size())));
        // Each tick is one minute after the last, and enough ticks are given to fill the
        // estimator's ring of kSamples rates; a text is expected afterwards.
        for (int tick = 0; tick < RemainingTimeEstimator::kSamples; ++tick) {
            now += 60;
            model->Tick();
        }
        const std::string text = model->RemainingText();
        model->PressCancel();
        model.reset();
        faults.Stop();
        return text;
    };

    // A run that resumes must show the time of a run that fetches only what
    // it fetches, and a part that is thrown away counts as fetched again.
    const struct {
        const char* name;
        std::string part;
        std::string sameAsFetching;
    } cases[] = {
        {"resumed", big.substr(0, 10 * kMiB), rest},
        {"kept bytes are wrong", testsupport::RandomBytes(10 * kMiB, 14), big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = timeLeft(big, c.part);
        EXPECT_FALSE(shown.empty());
        // Each case is compared with a run that has no partial file and serves the content that is
        // actually fetched.
        EXPECT_EQ(shown, timeLeft(c.sameAsFetching, ""));
    }
}
