/*
 * Checks three ways a ListDownloadManager run must stop or repeat work: stopped while hashing
 * installed files, stopped while pausing before a retry, and meeting a verified .pat file that was
 * never moved onto its target. Each test serves a list, starts a manager whose callback feeds an
 * EventLog, and then reads the final event and side effects from the log, the server's request
 * counts and the disk. The first two tests run twice, once cancelling and once destroying the
 * manager. Both ways of stopping must leave the same traces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "http/ListDownloadManager.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

#include "ManagerEventLog.h"

using namespace Mirev::Http;
using managertest::EventLog;
using managertest::Line;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Bytes this process has read from files so far, over all its threads.
uint64_t BytesRead()
{
    // /proc/self/io is a Linux file of "key: value" lines. rchar counts bytes passed through read
    // calls even when the page cache serves them, so hashing a sparse file counts although no disk
    // is touched.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    // Each pass reads a key token and a number. The loop ends at end of file or at the first line
    // whose value is not a number.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    // Without rchar the test is marked failed and 0 is returned, so the caller's subtraction still
    // runs.
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

}  // namespace

TEST(PatchManagerFaults, CancelOrCloseStopsTheComparison)
{
    // Sparse files: hashing them takes seconds, storing them takes nothing.
    constexpr int kFiles = 12;
    // 256 MiB each, so twelve files make 3 GiB to hash and the run is surely still comparing when
    // it is stopped.
    constexpr uint64_t kSize = 256u << 20;
    TemporaryDirectory server, installed, downloads;
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "big" + std::to_string(i) + ".pat";
        // resize_file grows the empty file to kSize as a hole, so nothing is written to disk.
        std::filesystem::resize_file(installed.WriteFile(name, ""), kSize);
        // A wrong digest with the right size: every file is read to its end.
        list += name + "\t" + std::to_string(kSize) + "\t" + std::string(32, '0') + "\n";
    }
    server.WriteFile("big.txt", list);
    NginxServer nginx(server.Path());

    // Both passes reuse the same server, list and sparse files. Only the manager and its log are
    // new.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing the manager" : "cancelling");
        EventLog run;
        auto manager = std::make_unique<ListDownloadManager>(nginx.Url("big.txt"), downloads / "big.txt",
                                                             nginx.Url("files/"), "", installed.Path(), run.Callback());
        // Taken just before Start, so the difference below covers only what this pass reads.
        const uint64_t before = BytesRead();
        ASSERT_TRUE(manager->Start());
        // Stopped in the middle: one file hashed, the next one begun.
        ASSERT_TRUE(testsupport::Eventually([&] { return manager->GetCheckedCount() >= 1; }));
        // The progress at the moment of stopping. Both bounds below allow for the file in progress
        // and one more.
        const uint64_t checked = static_cast<uint64_t>(manager->GetCheckedCount());
        if (close) {
            // Returns only once the comparison has let go of the manager.
            manager.reset();
        } else {
            manager->Cancel();
            EXPECT_EQ(run.Wait(), ManagerInfo::kCancelled);
            // Only the file being hashed when Cancel came may still finish after it.
            EXPECT_LE(static_cast<uint64_t>(manager->GetCheckedCount()), checked + 1);
            // The wrong digests would queue all twelve files. No kDownloading event shows the run
            // never reached the download phase.
            EXPECT_EQ(run.Count(ManagerInfo::kDownloading), 0);
        }
        // Worked bound: with checked at 1, reads must stay under 3 × 256 MiB = 768 MiB, while
        // hashing all twelve files would read 3 GiB.
        EXPECT_LT(BytesRead() - before, (checked + 2) * kSize) << "hashing went on after the run was stopped";
    }
}

TEST(PatchManagerFaults, ARetryWaitsOutItsPauseUnlessTheRunIsStopped)
{
    const std::string content = testsupport::RandomBytes(5000, 5);
    TemporaryDirectory installed, downloads;
    FaultServer faults;
    FaultServer::Behavior corrupt{200, content};
    // A corrupt count far above any run's requests: every answer fails verification and leads to a
    // retry.
    corrupt.corruptTimes = 1000;
    faults.SetRoute("/files/x.pat", corrupt);
    faults.SetRoute("/list.txt", {200, Line("x.pat", content)});

    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closing the manager" : "cancelling");
        // RequestCount is cumulative for the server, so the second pass measures from the count
        // the first one left.
        const std::size_t before = faults.RequestCount("/files/x.pat");
        EventLog run;
        auto manager = std::make_unique<ListDownloadManager>(faults.Url("list.txt"), downloads / "list.txt",
                                                             faults.Url("files/"), "", installed.Path(),
                                                             run.Callback());
        // Long enough that only stopping the run can end it.
        manager->SetRetryPause(std::chrono::minutes(10), std::chrono::minutes(10));
        ASSERT_TRUE(manager->Start());
        // One counted retry means the first corrupt download has failed and the manager has
        // entered its pause.
        ASSERT_TRUE(testsupport::Eventually([&] { return manager->GetRetryCount() >= 1; }));
        if (close) {
            manager.reset();
        } else {
            manager->Cancel();
            EXPECT_EQ(run.Wait(), ManagerInfo::kCancelled);
            // Cancel ends the pause without a second attempt being counted.
            EXPECT_EQ(manager->GetRetryCount(), 1);
        }
        // Exactly one fetch per pass, so the run never left its pause to fetch again.
        EXPECT_EQ(faults.RequestCount("/files/x.pat") - before, 1u) << "tried again without a pause";
        // The corrupt body never lands under the installed name.
        EXPECT_FALSE(std::filesystem::exists(installed / "x.pat"));
    }
}

TEST(PatchManagerFaults, AVerifiedPatFileThatWasNeverMovedIsFetchedAgain)
{
    // A run killed between the download of data/x.pat and its move onto
    // data/x left both behind.
    const std::string fresh = testsupport::RandomBytes(20000, 6);
    TemporaryDirectory server, downloads;
    server.WriteFile("files/data/x.pat", fresh);
    server.WriteFile("list.txt", Line("data/x.pat", fresh));
    NginxServer nginx(server.Path());

    // The two settings of SetOwnerInstallsPatFiles. In each pass the installed folder again holds
    // a stale data/x and a data/x.pat that matches the list.
    for (const bool ownerMoves : {true, false}) {
        SCOPED_TRACE(ownerMoves ? "the owner moves x.pat onto x" : "x.pat is what the owner keeps");
        TemporaryDirectory installed;
        installed.WriteFile("data/x", "old content");
        installed.WriteFile("data/x.pat", fresh);
        const std::size_t before = nginx.RequestCount("/files/data/x.pat");
        EventLog run;
        // On kFileDone, info.name holds the path of the finished .pat. Dropping its last four
        // characters (".pat") and renaming onto that name acts as an owner that installs .pat
        // files itself.
        run.onEvent = [ownerMoves](const ManagerInfo& info) {
            if (ownerMoves && info.type == ManagerInfo::kFileDone) {
                const std::string name = info.name;
                std::filesystem::rename(name, name.substr(0, name.size() - 4));
            }
        };
        ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                    installed.Path(), run.Callback());
        manager.SetOwnerInstallsPatFiles(ownerMoves);
        ASSERT_TRUE(manager.Start());
        EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
        if (ownerMoves) {
            // When the owner installs, a leftover x.pat does not count as installed. It is fetched
            // once, and the owner's rename replaces the old data/x.
            EXPECT_EQ(nginx.RequestCount("/files/data/x.pat") - before, 1u);
            EXPECT_TRUE(ReadWholeFile(installed / "data/x") == fresh) << "data/x kept its old content";
            EXPECT_FALSE(std::filesystem::exists(installed / "data/x.pat"));
        } else {
            // As the pre-download program wants it: a verified x.pat is done.
            EXPECT_EQ(run.queuedBytes(), 0);
            EXPECT_EQ(nginx.RequestCount("/files/data/x.pat") - before, 0u);
        }
    }
}
