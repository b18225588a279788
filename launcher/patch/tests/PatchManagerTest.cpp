/*
 * Runs PatchManager end to end against a real nginx or a scripted FaultServer. Each test fills a
 * Game with files stored on the server as "<name>.pat", plus a list line giving each file's MD5,
 * size and source 'p'. It then configures a manager, calls Start with the server URL twice and the
 * installation directory, and polls GetStatus until the run leaves kRunning. Afterwards it checks
 * the status, result code, error text, counters and the files on disk. RetryPause and
 * FileInstaller subclasses record the pauses and the flush and rename steps the engine asks for.
 * The last test runs in a child process on a private 8 MiB tmpfs to show what happens when the
 * disk is too small.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "foundation/Crypt/MD5.h"
#include "patch/PatchManager.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/FileSizeLimit.h"
#include "support/NginxServer.h"
#include "support/PrivateMount.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// A small game on the server: files as "<name>.pat" under files/ and their list.
class Game {
public:
    // Writes the file to the server and adds its list line, but the list only reaches the server
    // when Publish runs, so Publish must follow the last Add.
    void Add(const std::string& name, const std::string& content)
    {
        server.WriteFile("files/" + name + ".pat", content);
        std::string listed = name + ".pat";
        // The list format writes a space as '?', which the parser turns back into a space.
        for (char& c : listed)
            if (c == ' ')
                c = '?';
        list += listed + "\t" + Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\t" +
                std::to_string(content.size()) + "\tp\n";
        // Keyed by installed name, without ".pat"; ExpectInstalled compares each one against the
        // installation.
        files[name] = content;
    }
    void Publish() { server.WriteFile("files/patchlist.txt", list); }

    TemporaryDirectory server;
    std::string list;
    std::map<std::string, std::string> files;
};

// Polls every 10 ms. It returns false only if the run is still going at the deadline, so callers
// ASSERT on it rather than inspect a run that is still moving.
bool WaitUntilDone(const PatchManager& manager, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (manager.GetStatus() == PatchManager::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return manager.GetStatus() != PatchManager::kRunning;
}

// Three files: 1000 bytes, 70000 bytes under a name with a space, and 3 MiB (3 << 20). Only the
// last is above the 1 MiB split threshold that Configure sets.
class Engine : public ::testing::Test {
protected:
    Game game;
    TemporaryDirectory install;

    void SetUp() override
    {
        game.Add("small.bin", testsupport::RandomBytes(1000, 1));
        game.Add("data/with space.bin", testsupport::RandomBytes(70000, 2));
        game.Add("data/deep/large.bin", testsupport::RandomBytes(3 << 20, 3));
        game.Publish();
    }

    // With three segments and a 1 MiB threshold, the 3 MiB file is fetched as three requests, one
    // per segment. The cache lies inside the installation, so a later run on the same directory
    // can read it.
    void Configure(PatchManager& manager)
    {
        manager.SetCheckWorkers(2);
        manager.SetDownloadWorkers(3);
        manager.SetSegments(3);
        manager.SetSplitThreshold(1 << 20);
        manager.SetCachePath(install / "zarnfile.cache");
        manager.EnableCache(true);
        manager.SetTimeout(5000);
        // Real pauses between attempts, too short to slow the suite.
        manager.SetRetryPause(std::make_shared<RetryPause>(std::chrono::milliseconds(1), std::chrono::milliseconds(2)));
    }

    void ExpectInstalled()
    {
        for (const auto& [name, content] : game.files)
            EXPECT_TRUE(ReadWholeFile(install / name) == content) << name;
    }
};

}  // namespace

// The first manager is scoped so that its threads have ended before the files are read. The second
// run, with the cache in place, finds all three files good and fetches nothing: small.bin's
// request count stays at the one request made by the first run.
TEST_F(Engine, UpdatesAnEmptyDirectoryThenFindsEverythingGood)
{
    NginxServer nginx(game.server.Path());
    {
        PatchManager manager;
        Configure(manager);
        manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager));
        EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode() << " "
                                                                << manager.GetErrorText();
        EXPECT_EQ(manager.Entries(), 3);
        EXPECT_EQ(manager.Downloaded(), 3);
        EXPECT_EQ(manager.Done(), 3);
        EXPECT_EQ(manager.BytesDone(), manager.TotalBytes());
        // Files were fetched, so the run reached the download phase.
        EXPECT_EQ(manager.GetPhase(), PatchManager::kDownloadPhase);
    }
    ExpectInstalled();
    EXPECT_FALSE(std::filesystem::exists(install / "small.bin.pat")) << "downloads are moved into place";
    EXPECT_TRUE(std::filesystem::exists(install / "zarnfile.cache"));

    PatchManager again;
    Configure(again);
    again.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(again));
    EXPECT_EQ(again.GetStatus(), PatchManager::kSucceeded);
    EXPECT_EQ(again.Downloaded(), 0);
    EXPECT_EQ(again.GoodAtCheck(), 3);
    EXPECT_EQ(again.GetPhase(), PatchManager::kCheckPhase) << "no download workers when all is good";
    EXPECT_EQ(nginx.RequestCount("/files/small.bin.pat"), 1u);
}

// A good copy in the second directory counts as good at check and is copied rather than fetched.
// Only the 3 MiB file is placed there, so GoodAtCheck is 1 and the other two are downloaded.
TEST_F(Engine, SecondInstallationIsCopiedInsteadOfDownloaded)
{
    NginxServer nginx(game.server.Path());
    TemporaryDirectory second;
    second.WriteFile("data/deep/large.bin", game.files["data/deep/large.bin"]);
    PatchManager manager;
    Configure(manager);
    manager.SetSecondDirectory(second.Path());
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded);
    EXPECT_EQ(manager.GoodAtCheck(), 1);
    EXPECT_EQ(nginx.RequestCount("/files/data/deep/large.bin.pat"), 0u);
    ExpectInstalled();
}

// The list route holds back its headers for 10 s. Cancelling after 200 ms must end the run while
// the list request is still waiting.
TEST_F(Engine, CancelDuringTheListTransfer)
{
    FaultServer server;
    FaultServer::Behavior slowList{200, game.list};
    slowList.stallBeforeHeadersMs = 10000;
    server.SetRoute("/files/patchlist.txt", slowList);
    PatchManager manager;
    Configure(manager);
    manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager.Cancel();
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kCancelled);
    EXPECT_EQ(manager.GetResultCode(), kEngineCancelled);
}

namespace {

// Notes the pause the engine asks for after each failed attempt, then waits
// only a moment.
class RecordedPause : public RetryPause {
public:
    // attempt counts from 0. planned is the pause the base class would have taken for that
    // attempt, code and Retry-After value.
    struct Asked {
        int attempt;
        int32_t code;
        std::optional<int> retryAfter;
        std::chrono::milliseconds planned;
    };
    explicit RecordedPause(std::chrono::milliseconds base = kDefaultBase) : RetryPause(base) {}
    // Asks the base class what it would wait, keeps that, and waits only 1 ms so the tests stay
    // fast. The lock is needed because several workers can fail at once.
    std::chrono::milliseconds After(int attempt, int32_t code, std::optional<int> retryAfter) override
    {
        const auto planned = RetryPause::After(attempt, code, retryAfter);
        std::lock_guard guard(lock_);
        asked_.push_back({attempt, code, retryAfter, planned});
        return std::chrono::milliseconds(1);
    }
    // Returns a copy taken under the lock, so the caller can read it while workers still add to
    // it.
    std::vector<Asked> AskedFor()
    {
        std::lock_guard guard(lock_);
        return asked_;
    }

private:
    std::mutex lock_;
    std::vector<Asked> asked_;
};

}  // namespace

// The listed file answers 404 every time. With the default attempts this gives ten requests and
// nine pauses, attempts 0 to 8. The status then becomes kFailed, with 404 as the code and the
// entry name as the error text. The empty hash column is accepted.
TEST_F(Engine, TenAttemptsThenTheStatusBecomesTheCode)
{
    FaultServer server;
    server.SetRoute("/files/patchlist.txt", {200, "gone.bin.pat\t\t5\tp\n"});
    auto pause = std::make_shared<RecordedPause>();
    PatchManager manager;
    Configure(manager);
    manager.SetRetryPause(pause);
    manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed);
    EXPECT_EQ(manager.GetResultCode(), 404);
    EXPECT_EQ(manager.GetErrorText(), "gone.bin.pat");
    EXPECT_EQ(server.RequestCount("/files/gone.bin.pat"), 10u);
    const auto asked = pause->AskedFor();
    ASSERT_EQ(asked.size(), 9u) << "a pause between attempts, none after the last";
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].attempt, static_cast<int>(i));
        EXPECT_EQ(asked[i].code, 404);
        EXPECT_LE(asked[i].planned, RetryPause::kDefaultBase) << "a missing file is not waited for longer";
    }
}

// Every attempt gets 503 with Retry-After: 3. With three attempts there are two pauses, and each
// one plans exactly the server's 3 s rather than the base delay.
TEST_F(Engine, BusyServersAreGivenTheTimeTheyAskFor)
{
    FaultServer server;
    const std::string& small = game.files["small.bin"];
    server.SetRoute("/files/patchlist.txt",
                    {200, "small.bin.pat\t" + Mirev::Crypt::MD5::Text(small.data(), small.size()) + "\t1000\tp\n"});
    FaultServer::Behavior busy{503, "busy"};
    busy.extraHeaders = {{"Retry-After", "3"}};
    server.SetRoute("/files/small.bin.pat", busy);
    auto pause = std::make_shared<RecordedPause>();
    PatchManager manager;
    Configure(manager);
    manager.SetRetryPause(pause);
    manager.SetAttempts(3);
    manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetResultCode(), 503);
    const auto asked = pause->AskedFor();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& a : asked) {
        EXPECT_EQ(a.retryAfter, 3);
        EXPECT_EQ(a.planned, std::chrono::seconds(3));
    }
}

// Every answer fails its hash, and each pause lasts 30 minutes. Once this run's first request has
// been served and no entry is done yet, the manager is cancelled and destroyed in the first round,
// and only destroyed in the second. Both must end the pause at once and leave neither the download
// nor the installed file.
TEST_F(Engine, CancelEndsAPauseBetweenAttempts)
{
    FaultServer server;
    const std::string& small = game.files["small.bin"];
    server.SetRoute("/files/patchlist.txt",
                    {200, "small.bin.pat\t" + Mirev::Crypt::MD5::Text(small.data(), small.size()) + "\t1000\tp\n"});
    FaultServer::Behavior corrupt{200, small};
    corrupt.corruptTimes = 100;
    server.SetRoute("/files/small.bin.pat", corrupt);
    // false: Cancel, then destroy. true: destroy while still paused.
    for (const bool destroy : {false, true}) {
        auto manager = std::make_unique<PatchManager>();
        Configure(*manager);
        // Far longer than any bound below: only an interrupted wait ends in time.
        manager->SetRetryPause(std::make_shared<RetryPause>(std::chrono::minutes(30), std::chrono::minutes(30)));
        // This run's own attempt, not the one of the run before.
        const size_t attemptsBefore = server.RequestCount("/files/small.bin.pat");
        manager->Start(server.Url("files/"), install.Path(), server.Url("files/"));
        ASSERT_TRUE(testsupport::Eventually([&] {
            return manager->Processed() == 0 && manager->GetPhase() == 2 &&
                   server.RequestCount("/files/small.bin.pat") > attemptsBefore;
        }));
        if (!destroy) {
            manager->Cancel();
            ASSERT_TRUE(WaitUntilDone(*manager, std::chrono::seconds(30)));
            EXPECT_EQ(manager->GetStatus(), PatchManager::kCancelled);
            EXPECT_EQ(manager->GetResultCode(), kEngineCancelled);
        }
        manager.reset();  // must not wait out the pause either
        EXPECT_FALSE(std::filesystem::exists(install / "small.bin.pat")) << destroy;
        EXPECT_FALSE(std::filesystem::exists(install / "small.bin")) << destroy;
    }
    // Two requests across both runs: neither run reached a second attempt, so no pause was waited
    // out.
    EXPECT_EQ(server.RequestCount("/files/small.bin.pat"), 2u) << "one attempt per run";
}

// Lowercases every A to F in the whole list. The names in this Game contain no capital letters, so
// only the digests change, and ASSERT_NE proves there was something to change. The first run
// downloads all three files. The second run, with the cache removed, verifies the files on disk
// and downloads none. Both comparisons must therefore ignore case.
TEST_F(Engine, DigestsInLowerCaseAreAccepted)
{
    std::string lower = game.list;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    ASSERT_NE(lower, game.list);
    game.server.WriteFile("files/patchlist.txt", lower);
    NginxServer nginx(game.server.Path());
    for (const int32_t downloaded : {3, 0}) {
        // Without the cache the second run verifies every file.
        std::filesystem::remove(install / "zarnfile.cache");
        PatchManager manager;
        Configure(manager);
        manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager));
        EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode();
        EXPECT_EQ(manager.Downloaded(), downloaded);
    }
    ExpectInstalled();
}

// An escaping name, a cut line and two entries sharing a file all give kListUnreadable. An empty
// list gives kListEmpty, and one byte over kListSizeLimit gives kResponseTooLarge. In every case
// the error text names the list, no entry is requested, and nothing appears outside the
// installation.
TEST_F(Engine, BadListsEndTheRunBeforeAnythingIsWritten)
{
    FaultServer server;
    const struct {
        std::string list;
        int32_t code;
    } cases[] = {
        {"good.bin.pat\t\t5\tp\n../escape.bin.pat\t\t5\tp\n", kListUnreadable},
        {"good.bin.pat\t\t5\tp\ncut\t", kListUnreadable},
        {"good.bin.pat\t\t5\tp\ngood.bin\t\t5\tp\n", kListUnreadable},
        {"", kListEmpty},
        {std::string(PatchManager::kListSizeLimit + 1, '#'), kResponseTooLarge},
    };
    for (const auto& c : cases) {
        server.SetRoute("/files/patchlist.txt", {200, c.list});
        PatchManager manager;
        Configure(manager);
        manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager));
        EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed);
        EXPECT_EQ(manager.GetResultCode(), c.code);
        EXPECT_EQ(manager.GetErrorText(), "patchlist.txt");
    }
    EXPECT_EQ(server.RequestCount("/files/good.bin.pat"), 0u);
    EXPECT_FALSE(std::filesystem::exists(install.Path() + "/../escape.bin"));
}

// After the three corrupt segment answers, the retry is one whole request with no Range header.
// The server's fourth answer is good, so the file installs with four requests in total.
TEST_F(Engine, FailedSplitTransferIsRetriedAsOneRequest)
{
    FaultServer server;
    const std::string large = game.files["data/deep/large.bin"];
    FaultServer::Behavior corruptOnce{200, large};
    corruptOnce.corruptTimes = 3;  // every segment's request is served corrupt
    server.SetRoute("/files/data/deep/large.bin.pat", corruptOnce);
    server.SetRoute("/files/patchlist.txt",
                    {200, "data/deep/large.bin.pat\t" + Mirev::Crypt::MD5::Text(large.data(), large.size()) + "\t" +
                              std::to_string(large.size()) + "\tp\n"});
    PatchManager manager;
    Configure(manager);
    manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode();
    EXPECT_EQ(server.RequestCount("/files/data/deep/large.bin.pat"), 4u) << "three segments, then one whole";
    EXPECT_EQ(server.LastHeaders("/files/data/deep/large.bin.pat").count("Range"), 0u);
    EXPECT_TRUE(ReadWholeFile(install / "data/deep/large.bin") == large);
}

// A folder already at large.bin's installed path makes its rename fail, giving kReplaceFailed with
// a system error code. The run stops there, leaves the two files installed before it, and writes
// no cache.
TEST_F(Engine, MoveFailureStopsEveryWorkerAndKeepsEarlierFiles)
{
    NginxServer nginx(game.server.Path());
    std::filesystem::create_directories(install / "data/deep/large.bin/occupied");  // the installed name is taken
    PatchManager manager;
    Configure(manager);
    manager.SetDownloadWorkers(1);
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed);
    EXPECT_EQ(manager.GetResultCode(), kReplaceFailed);
    EXPECT_EQ(manager.GetErrorText(), "data/deep/large.bin.pat");
    EXPECT_NE(manager.GetSystemErrorCode(), 0);
    // One worker takes the list in order, so the first two were installed before.
    EXPECT_EQ(ReadWholeFile(install / "small.bin"), game.files["small.bin"]);
    EXPECT_TRUE(ReadWholeFile(install / "data/with space.bin") == game.files["data/with space.bin"]);
    EXPECT_FALSE(std::filesystem::exists(install / "zarnfile.cache")) << "a failed run writes no cache";
}

// Adds 30 files of 20000 bytes and has nginx limit its rate to 400k, so the run is still going
// after 3 downloads. While paused, the sum of entries taken per worker must not grow. After
// Resume, each file is requested exactly once, or three times for the split large file.
TEST_F(Engine, PauseAndResumeLoseAndRepeatNothing)
{
    for (int i = 0; i < 30; ++i)
        game.Add("many/file" + std::to_string(i), testsupport::RandomBytes(20000, 100 + i));
    game.Publish();
    NginxServer nginx(game.server.Path(), {nullptr, "limit_rate 400k;"});
    PatchManager manager;
    Configure(manager);
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    while (manager.Downloaded() < 3 && manager.GetStatus() == PatchManager::kRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    manager.Pause();
    const auto takenSum = [&manager] {
        const auto taken = manager.EntriesTakenPerWorker();
        return std::accumulate(taken.begin(), taken.end(), 0);
    };
    const int takenWhenPaused = takenSum();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(takenSum(), takenWhenPaused) << "no new entry while paused";
    manager.Resume();
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded);
    for (const auto& [name, content] : game.files) {
        std::string uri = "/files/" + name + ".pat";
        // The only space in these names becomes %20 in the request URI nginx logs.
        if (const auto space = uri.find(' '); space != std::string::npos)
            uri.replace(space, 1, "%20");
        EXPECT_EQ(nginx.RequestCount(uri), name.find("large") != std::string::npos ? 3u : 1u) << name;
    }
    ExpectInstalled();
}

// Adds 40 files and installs everything beforehand, so the run ends with its check workers. With 8
// workers and Limit(2), workers 0 to 2 share every entry and workers 3 to 7 take none.
TEST_F(Engine, LimitKeepsHigherWorkersIdle)
{
    for (int i = 0; i < 40; ++i)
        game.Add("many/file" + std::to_string(i), testsupport::RandomBytes(1000, 200 + i));
    game.Publish();
    for (const auto& [name, content] : game.files)
        install.WriteFile(name, content);  // all good: the run ends with its check workers
    NginxServer nginx(game.server.Path());
    PatchManager manager;
    Configure(manager);
    manager.SetCheckWorkers(8);
    manager.Limit(2);
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded);
    EXPECT_EQ(manager.GoodAtCheck(), manager.Entries()) << manager.Downloaded();
    const std::vector<int> taken = manager.EntriesTakenPerWorker();
    ASSERT_EQ(taken.size(), 8u);
    EXPECT_EQ(taken[0] + taken[1] + taken[2], manager.Entries());
    for (size_t worker = 3; worker < taken.size(); ++worker)
        EXPECT_EQ(taken[worker], 0) << "worker " << worker;
}

// Limit(0) leaves workers 1 to 7 parked when the first run ends. The second Start runs on a
// detached thread so that, if it blocks on those workers, Eventually fails the test instead of
// hanging it.
TEST_F(Engine, StartingAgainLetsIdleWorkersOfTheRunBeforeGo)
{
    for (const auto& [name, content] : game.files)
        install.WriteFile(name, content);
    NginxServer nginx(game.server.Path());
    // Leaked if Start hangs, so that the test can still fail and end.
    auto* manager = new PatchManager;
    Configure(*manager);
    manager->SetCheckWorkers(8);
    manager->Limit(0);  // workers 1 to 7 wait for the limit to lift
    manager->Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(*manager));
    ASSERT_EQ(manager->GetStatus(), PatchManager::kSucceeded);

    auto restarted = std::make_shared<std::atomic<bool>>(false);
    // Captures the manager pointer, the flag and the strings by value, so a thread that never
    // returns does not refer to the test's stack.
    std::thread([manager, restarted, url = nginx.Url("files/"), base = install.Path()] {
        manager->Start(url, base, url);
        *restarted = true;
    }).detach();
    ASSERT_TRUE(testsupport::Eventually([&] { return restarted->load(); })) << "Start waits for parked workers";
    ASSERT_TRUE(WaitUntilDone(*manager));
    EXPECT_EQ(manager->GetStatus(), PatchManager::kSucceeded);
    EXPECT_EQ(manager->GoodAtCheck(), 3);
    delete manager;
}

// At 100k per second, transfers are still in progress when each manager is destroyed after 0, 100
// or 600 ms. The test passes only if every reset returns.
TEST_F(Engine, DestroyingARunningManagerEndsEveryThread)
{
    NginxServer nginx(game.server.Path(), {nullptr, "limit_rate 100k;"});
    for (int delayMs : {0, 100, 600}) {
        auto manager = std::make_unique<PatchManager>();
        Configure(*manager);
        manager->Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        manager.reset();  // joins the controller and every worker
    }
    SUCCEED();
}

// The server sends 50,000,000 bytes for an entry listed as 1000. Four cases are run: with and
// without Content-Length, each with the real digest and with an empty one. Every case must fail
// with kResponseTooLarge after both of its two attempts and leave no file behind.
TEST_F(Engine, AnswerLargerThanTheEntryFailsTheRunAndLeavesNothing)
{
    const std::string huge = testsupport::RandomBytes(50'000'000, 9);
    const std::string& small = game.files["small.bin"];
    const std::string md5 = Mirev::Crypt::MD5::Text(small.data(), small.size());
    for (const bool chunked : {false, true}) {
        // The empty digest leaves the listed size as the only limit.
        for (const std::string& hash : {md5, std::string()}) {
            const std::string what = std::string(chunked ? "chunked" : "announced") + " digest '" + hash + "'";
            FaultServer server;
            FaultServer::Behavior answer{200, huge};
            answer.omitContentLength = chunked;
            server.SetRoute("/files/small.bin.pat", answer);
            server.SetRoute("/files/patchlist.txt", {200, "small.bin.pat\t" + hash + "\t1000\tp\n"});
            TemporaryDirectory target;
            PatchManager manager;
            Configure(manager);
            // Each case has its own target and cache, so nothing from an earlier case is found as
            // good.
            manager.SetCachePath(target / "zarnfile.cache");
            manager.SetAttempts(2);
            {
                // A file that grew past this would fail to write (code 17).
                testsupport::FileSizeLimit limit(1 << 20);
                manager.Start(server.Url("files/"), target.Path(), server.Url("files/"));
                ASSERT_TRUE(WaitUntilDone(manager)) << what;
            }
            EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed) << what;
            EXPECT_EQ(manager.GetResultCode(), kResponseTooLarge) << what;
            EXPECT_EQ(manager.GetErrorText(), "small.bin.pat") << what;
            EXPECT_EQ(server.RequestCount("/files/small.bin.pat"), 2u) << what << ": retried like a corrupt answer";
            EXPECT_FALSE(std::filesystem::exists(target / "small.bin.pat")) << what;
            EXPECT_FALSE(std::filesystem::exists(target / "small.bin")) << what;
        }
    }
}

// A dripping answer sends one byte every few milliseconds. The file and the list each fail under a
// 300 ms time-out. An endless list with the time-out off is ended by a 500 ms list deadline. All
// three cases end with code 39, and the error text names what stalled.
TEST_F(Engine, StalledTransfersEndWithTheTimeOut)
{
    const std::string& small = game.files["small.bin"];
    const std::string list = "small.bin.pat\t" + Mirev::Crypt::MD5::Text(small.data(), small.size()) + "\t1000\tp\n";
    const auto dripping = [](const std::string& body, int everyMs) {
        FaultServer::Behavior answer{200, body};
        answer.dripEveryMs = everyMs;
        return answer;
    };
    const struct {
        const char* what;
        FaultServer::Behavior list, file;
        int timeoutMs, listDeadlineMs;
        std::string errorText;
    } cases[] = {
        // 50 bytes a second: far too little progress.
        {"dripping file", {200, list}, dripping(small, 20), 300, PatchManager::kListDeadlineMs, "small.bin.pat"},
        {"dripping list", dripping(list, 20), {200, small}, 300, PatchManager::kListDeadlineMs, "patchlist.txt"},
        // Without a time-out only the list's deadline ends a list that never does.
        {"endless list", dripping(std::string(200'000, '#'), 1), {200, small}, 0, 500, "patchlist.txt"},
    };
    for (const auto& c : cases) {
        FaultServer server;
        server.SetRoute("/files/patchlist.txt", c.list);
        server.SetRoute("/files/small.bin.pat", c.file);
        TemporaryDirectory target;
        PatchManager manager;
        Configure(manager);
        manager.SetCachePath(target / "zarnfile.cache");
        manager.SetAttempts(2);
        manager.SetTimeout(c.timeoutMs);
        manager.SetListDeadline(c.listDeadlineMs);
        manager.Start(server.Url("files/"), target.Path(), server.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager)) << c.what;
        EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed) << c.what;
        EXPECT_EQ(manager.GetResultCode(), 39) << c.what;
        EXPECT_EQ(manager.GetErrorText(), c.errorText) << c.what;
        EXPECT_FALSE(std::filesystem::exists(target / "small.bin")) << c.what;
    }
}

// Forty bytes, one every 25 ms. With the time-out set to 0 the engine keeps waiting, and the file
// arrives in one request.
TEST_F(Engine, TimeOutZeroWaitsForASlowServer)
{
    const std::string slow = testsupport::RandomBytes(40, 5);
    FaultServer server;
    FaultServer::Behavior dripping{200, slow};
    dripping.dripEveryMs = 25;  // a second for the file, far below any progress threshold
    server.SetRoute("/files/slow.bin.pat", dripping);
    server.SetRoute("/files/patchlist.txt",
                    {200, "slow.bin.pat\t" + Mirev::Crypt::MD5::Text(slow.data(), slow.size()) + "\t40\tp\n"});
    PatchManager manager;
    Configure(manager);
    manager.SetTimeout(0);
    manager.Start(server.Url("files/"), install.Path(), server.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode();
    EXPECT_EQ(ReadWholeFile(install / "slow.bin"), slow);
    EXPECT_EQ(server.RequestCount("/files/slow.bin.pat"), 1u);
}

namespace {

// Voluntary context switches of each thread of this process, by thread id: a
// thread that waits for an event and gets none makes none.
std::map<std::string, long> ThreadWakeups()
{
    // Linux only: reads each /proc/self/task/<id>/status and keeps its voluntary_ctxt_switches
    // count.
    std::map<std::string, long> wakeups;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                wakeups[task.path().filename().string()] = std::stol(line.substr(line.find(':') + 1));
    }
    return wakeups;
}

}  // namespace

TEST_F(Engine, WaitsOnASilentServerSleepUntilCancelEndsThem)
{
    const std::string& small = game.files["small.bin"];
    const std::string& large = game.files["data/deep/large.bin"];
    const auto line = [](const std::string& name, const std::string& content) {
        return name + ".pat\t" + Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\t" +
               std::to_string(content.size()) + "\tp\n";
    };
    FaultServer::Behavior silent;
    silent.dripEveryMs = 60'000;  // headers, then a byte a minute
    const struct {
        const char* what;
        std::string list;
        std::string path;  // the route that drips
        std::string body;
    } cases[] = {
        {"list", line("small.bin", small), "/files/patchlist.txt", line("small.bin", small)},
        {"file", line("small.bin", small), "/files/small.bin.pat", small},
        {"split file", line("large.bin", large), "/files/large.bin.pat", large},
    };
    for (const auto& c : cases) {
        FaultServer server;
        server.SetRoute("/files/patchlist.txt", {200, c.list});
        FaultServer::Behavior dripping = silent;
        dripping.body = c.body;
        server.SetRoute(c.path, dripping);
        {
            // The transport's threads live as long as the process; once a run
            // has started them, the threads new to the next run are the engine's.
            TemporaryDirectory scratch;
            PatchManager earlier;
            // Nothing is routed under missing/, so this run ends quickly but still starts the
            // transport's threads.
            earlier.Start(server.Url("missing/"), scratch.Path(), server.Url("missing/"));
            ASSERT_TRUE(WaitUntilDone(earlier)) << c.what;
        }
        const auto before = ThreadWakeups();
        TemporaryDirectory target;
        auto manager = std::make_unique<PatchManager>();
        Configure(*manager);
        manager->SetCachePath(target / "zarnfile.cache");
        manager->SetTimeout(0);  // no progress time-out ends the wait either
        manager->Start(server.Url("files/"), target.Path(), server.Url("files/"));
        ASSERT_TRUE(testsupport::Eventually([&] {
            // The split file is waited on until all three segment requests have arrived.
            return server.RequestCount(c.path) >= (c.path == "/files/large.bin.pat" ? 3u : 1u);
        })) << c.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into their waits
        const auto waiting = ThreadWakeups();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto after = ThreadWakeups();
        long engineWakeups = 0;
        // Counts only wakeups between the waiting and after snapshots, for threads absent before
        // the run and still alive afterwards.
        for (const auto& [thread, count] : waiting)
            if (before.count(thread) == 0 && after.count(thread) != 0)
                engineWakeups += after.at(thread) - count;
        EXPECT_LE(engineWakeups, 2) << c.what << ": the engine's threads wake up without an event";

        manager->Cancel();
        // Long before the server's next byte.
        ASSERT_TRUE(WaitUntilDone(*manager, std::chrono::seconds(30))) << c.what;
        EXPECT_EQ(manager->GetStatus(), PatchManager::kCancelled) << c.what;
        EXPECT_EQ(manager->GetResultCode(), kEngineCancelled) << c.what;
        manager.reset();  // the workers clear up after the status is out
        for (const char* name : {"small.bin", "small.bin.pat", "large.bin", "large.bin.pat"})
            EXPECT_FALSE(std::filesystem::exists(target / name)) << c.what << ": " << name;
    }
}

// A zero-filled 3 MiB file and a 4-byte "half" sit beside good installed files. The run finds
// nothing to fetch and still removes both leftovers.
TEST_F(Engine, LeftoverTransferFilesAreRemovedByTheNextRun)
{
    NginxServer nginx(game.server.Path());
    for (const auto& [name, content] : game.files)
        install.WriteFile(name, content);
    // A split transfer killed mid-way leaves its pre-sized file behind.
    install.WriteFile("data/deep/large.bin.pat", std::string(3 << 20, '\0'));
    install.WriteFile("small.bin.pat", "half");
    PatchManager manager;
    Configure(manager);
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kSucceeded);
    EXPECT_EQ(manager.GoodAtCheck(), 3) << "nothing needed fetching";
    EXPECT_FALSE(std::filesystem::exists(install / "data/deep/large.bin.pat"));
    EXPECT_FALSE(std::filesystem::exists(install / "small.bin.pat"));
    ExpectInstalled();
}

// install/data links to an outside folder that holds a good copy, and small.bin links to an
// outside file. The small.bin link must be replaced by a real file while its target keeps "keep".
// Writing under data must fail with ELOOP and kFileNotWritten, naming that download. The outside
// folder must end with only its two original files.
TEST_F(Engine, LinksInTheInstallationAreNeverFollowed)
{
    NginxServer nginx(game.server.Path());
    TemporaryDirectory outside;
    outside.WriteFile("with space.bin", game.files["data/with space.bin"]);
    outside.WriteFile("secret", "keep");
    std::filesystem::create_directory_symlink(outside.Path(), install / "data");
    std::filesystem::create_symlink(outside / "secret", install / "small.bin");
    PatchManager manager;
    Configure(manager);
    manager.SetDownloadWorkers(1);  // in list order
    manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
    ASSERT_TRUE(WaitUntilDone(manager));
    EXPECT_EQ(manager.GetStatus(), PatchManager::kFailed);
    EXPECT_EQ(manager.GetResultCode(), kFileNotWritten);
    EXPECT_EQ(manager.GetSystemErrorCode(), ELOOP);
    EXPECT_EQ(manager.GetErrorText(), "data/with space.bin.pat") << "the good copy behind the link was not taken";
    EXPECT_EQ(ReadWholeFile(outside / "secret"), "keep");
    EXPECT_EQ(ReadWholeFile(install / "small.bin"), game.files["small.bin"]) << "the link itself was replaced";
    EXPECT_FALSE(std::filesystem::is_symlink(install / "small.bin"));
    std::vector<std::string> outsideNames;
    for (const auto& item : std::filesystem::recursive_directory_iterator(outside.Path()))
        outsideNames.push_back(std::filesystem::relative(item.path(), outside.Path()).string());
    std::sort(outsideNames.begin(), outsideNames.end());
    EXPECT_EQ(outsideNames, (std::vector<std::string>{"secret", "with space.bin"})) << "nothing written outside";
}

namespace {

// Does what the real installer does and notes each step.
class WatchedInstaller : public FileInstaller {
public:
    // flushFails makes every Flush report failure without calling the real flush.
    explicit WatchedInstaller(bool flushFails = false) : flushFails_(flushFails) {}
    std::vector<std::string> Steps()
    {
        std::lock_guard guard(lock_);
        return steps_;
    }

protected:
    // The && short-circuits, so a failing installer never calls the base Flush.
    bool Flush(const std::string& root, const std::string& name) override
    {
        Note("flush " + name);
        return !flushFails_ && FileInstaller::Flush(root, name);
    }
    bool Rename(const std::string& root, const std::string& from, const std::string& to) override
    {
        Note("rename " + from + " to " + to);
        return FileInstaller::Rename(root, from, to);
    }

private:
    // Workers install in parallel, so steps are appended under the lock.
    void Note(const std::string& step)
    {
        std::lock_guard guard(lock_);
        steps_.push_back(step);
    }
    const bool flushFails_;
    std::mutex lock_;
    std::vector<std::string> steps_;
};

}  // namespace

// Copied and downloaded files alike must flush "<name>.pat" and then rename it to "<name>", with
// exactly two steps per file. The second run's installer fails every flush. The run must then end
// with kReplaceFailed, and once the manager is destroyed neither the installed nor the .pat file
// of any entry remains.
TEST_F(Engine, EveryFileIsFlushedBeforeItsRename)
{
    NginxServer nginx(game.server.Path());
    TemporaryDirectory second;
    second.WriteFile("small.bin", game.files["small.bin"]);  // copied, not downloaded
    auto installer = std::make_shared<WatchedInstaller>();
    {
        PatchManager manager;
        Configure(manager);
        manager.SetSecondDirectory(second.Path());
        manager.SetInstaller(installer);
        manager.Start(nginx.Url("files/"), install.Path(), nginx.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(manager));
        ASSERT_EQ(manager.GetStatus(), PatchManager::kSucceeded) << manager.GetResultCode();
    }
    ExpectInstalled();
    const auto steps = installer->Steps();
    ASSERT_EQ(steps.size(), 2 * game.files.size());
    for (const auto& [name, content] : game.files) {
        const auto flush = std::find(steps.begin(), steps.end(), "flush " + name + ".pat");
        const auto rename = std::find(steps.begin(), steps.end(), "rename " + name + ".pat to " + name);
        // If the flush step is missing, find returns end, which is not less than a found rename.
        EXPECT_TRUE(flush < rename && rename != steps.end()) << name;
    }

    // Data that cannot be flushed is not installed.
    TemporaryDirectory fresh;
    {
        PatchManager failing;
        Configure(failing);
        failing.SetCachePath(fresh / "zarnfile.cache");
        failing.SetInstaller(std::make_shared<WatchedInstaller>(true));
        failing.Start(nginx.Url("files/"), fresh.Path(), nginx.Url("files/"));
        ASSERT_TRUE(WaitUntilDone(failing));
        EXPECT_EQ(failing.GetStatus(), PatchManager::kFailed);
        EXPECT_EQ(failing.GetResultCode(), kReplaceFailed);
    }  // the other workers have stopped, and cleaned up, once it is gone
    for (const auto& [name, content] : game.files) {
        EXPECT_FALSE(std::filesystem::exists(fresh / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(fresh / (name + ".pat"))) << name;
    }
}

namespace {

// In a fresh process (the death-test child): an 8 MiB tmpfs as the
// installation, seen by this process only. Returns the number of failed checks.
int UpdatesOnASmallDisk()
{
    // Reports failures by count rather than with gtest assertions, because the child's exit code
    // is all the parent sees.
    int failures = 0;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::cerr << "FAILED: " << what << std::endl;
            ++failures;
        }
    };
    const std::string disk = std::filesystem::temp_directory_path() / ("zarn-small-disk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(disk);
    // A new mount namespace, with / made recursively private, keeps the tmpfs out of the parent's
    // view. Any failure returns 1, so the test fails rather than passes.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m") != 0) {
        std::cerr << "cannot mount: " << std::strerror(errno) << std::endl;
        return 1;
    }
    {
        FaultServer server;
        // Returns the manager so the caller can read its results after the run.
        const auto run = [&](const std::string& list, int workers) {
            server.SetRoute("/files/patchlist.txt", {200, list});
            auto manager = std::make_unique<PatchManager>();
            manager->SetDownloadWorkers(workers);
            manager->SetSplitThreshold(1 << 20);
            manager->SetAttempts(2);
            manager->Start(server.Url("files/"), disk, server.Url("files/"));
            check(WaitUntilDone(*manager), "the run ends");
            return manager;
        };
        const auto line = [](const std::string& name, const std::string& content) {
            return name + ".pat\t" + Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\t" +
                   std::to_string(content.size()) + "\tp\n";
        };

        // 12 MiB cannot fit: nothing is fetched, the player learns why and where.
        const std::string big = testsupport::RandomBytes(12 << 20, 40);
        // 12 MiB on an 8 MiB disk: the run must fail with kFileNotWritten and ENOSPC, name the
        // installation folder, and make no request.
        server.SetRoute("/files/big.bin.pat", {200, big});
        const auto tooBig = run(line("big.bin", big), 2);
        check(tooBig->GetStatus() == PatchManager::kFailed, "a run that cannot fit fails");
        check(tooBig->GetResultCode() == kFileNotWritten, "code 17, got " + std::to_string(tooBig->GetResultCode()));
        check(tooBig->GetSystemErrorCode() == ENOSPC, "ENOSPC, got " + std::to_string(tooBig->GetSystemErrorCode()));
        check(tooBig->GetErrorText() == disk, "the folder, got " + tooBig->GetErrorText());
        check(server.RequestCount("/files/big.bin.pat") == 0, "nothing was fetched");
        check(!std::filesystem::exists(disk + "/big.bin.pat"), "no .pat");

        // Four 1.5 MiB files over old ones of the same size, one at a time:
        // together more than the 2 MiB free, yet each old file goes as its
        // replacement arrives, so the update fits.
        std::string list;
        std::map<std::string, std::string> files;
        // Each old file is 1536 << 10 = 1,572,864 bytes, filled with 'o', the same size as its
        // replacement. Four of them take 6 MiB of the 8 MiB disk.
        for (int i = 0; i < 4; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            files[name] = testsupport::RandomBytes(1536 << 10, 50 + i);
            std::ofstream(disk + "/" + name, std::ios::binary) << std::string(1536 << 10, 'o');
            server.SetRoute("/files/" + name + ".pat", {200, files[name]});
            list += line(name, files[name]);
        }
        const auto fits = run(list, 1);
        check(fits->GetStatus() == PatchManager::kSucceeded,
              "an update that fits runs, got " + std::to_string(fits->GetResultCode()));
        for (const auto& [name, content] : files)
            check(ReadWholeFile(disk + "/" + name) == content, name + " is installed");
    }
    ::umount(disk.c_str());
    // Runs after the unmount, so it removes the now empty mount point.
    std::filesystem::remove_all(disk);
    return failures;
}

}  // namespace

// Skipped where private mounts are not allowed. The threadsafe style runs the child by
// re-executing the test binary instead of forking this process. The child's exit code is its
// failure count, which must be 0.
TEST(EngineOnASmallDisk, DownloadsThatCannotFitEndBeforeAnythingIsFetched)
{
    if (!testsupport::CanMountPrivately())
        GTEST_SKIP() << "no permission to mount a tmpfs in a private mount namespace";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(UpdatesOnASmallDisk()), ::testing::ExitedWithCode(0), "");
}
