/*
 * Checks what a list run does with a file it was stopped partway through. The bytes are kept as a
 * partial with a PartialRecord. A later run resumes from them only while the list and server still
 * match. Partials of files no longer listed are removed, a bad digest throws the kept part away,
 * and the free-space check counts only the missing bytes. The fixture serves small.pat and a 12
 * MiB big.pat and installs into the downloads folder itself. StopMidFile stops a run once enough
 * of big.pat is written and returns the record's byte count. FinishRun runs to the end and
 * collects the kept values reported for big.pat.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "http/ListDownloadManager.h"
#include "http/PartialRecord.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

#include "ManagerEventLog.h"

using namespace Mirev::Http;
using managertest::EventLog;
using managertest::Line;
using managertest::Md5;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

constexpr uint64_t kMiB = 1 << 20;

class ResumedListDownload : public ::testing::Test {
protected:
    TemporaryDirectory server, downloads;
    // Above the resume threshold, and slow enough to stop half-way.
    std::string big = testsupport::RandomBytes(12 * kMiB + 5, 21);
    // 3000 bytes, small enough to be fetched whole before big.pat.
    std::string small = testsupport::RandomBytes(3000, 22);

    void SetUp() override
    {
        server.WriteFile("files/big.pat", big);
        server.WriteFile("files/small.pat", small);
        server.WriteFile("list.txt", Line("small.pat", small) + Line("big.pat", big));
    }

    // The list, files and install folder all come from one base URL and the downloads folder, with
    // an empty fourth argument.
    std::unique_ptr<ListDownloadManager> Manager(const std::string& base, EventLog& run)
    {
        return std::make_unique<ListDownloadManager>(base + "list.txt", downloads / "list.txt", base + "files/", "",
                                                     downloads.Path(), run.Callback());
    }

    // Closes the run once `bytes` of big.pat are on the disk, as the list
    // download window does when the player cancels; returns the kept bytes.
    uint64_t StopMidFile(const std::string& base, uint64_t bytes)
    {
        EventLog run;
        // call_once sets the promise a single time, because a second set_value on a std::promise
        // throws.
        std::promise<void> reached;
        std::once_flag once;
        run.onEvent = [&](const ManagerInfo& info) {
            if (info.type == ManagerInfo::kFileBufferWritten && static_cast<uint64_t>(info.total) >= bytes)
                std::call_once(once, [&] { reached.set_value(); });
        };
        auto manager = Manager(base, run);
        EXPECT_TRUE(manager->Start());
        // 30 seconds is a generous limit: at 4 MiB/s the wanted bytes arrive in about a second.
        EXPECT_EQ(reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // Cancel first, then destroy, as the download window does. The record is read only after
        // the manager is gone.
        manager->Cancel();
        manager.reset();
        // The unfinished file must not appear under its final name.
        EXPECT_FALSE(std::filesystem::exists(downloads / "big.pat"));
        const auto record = PartialRecord::Load(downloads.Path(), "big.pat");
        EXPECT_TRUE(record.has_value()) << "the part is kept with its record";
        // 0 when no record was saved.
        return record ? record->bytes : 0;
    }

    // `kept` gets what the events of big.pat's bytes say came from the disk.
    int FinishRun(const std::string& base, std::set<int64_t>* kept = nullptr)
    {
        EventLog run;
        run.onEvent = [kept](const ManagerInfo& info) {
            // Only events that report byte progress are collected, so the set holds each kept
            // value seen for big.pat.
            const bool bytes = info.type == ManagerInfo::kFileData || info.type == ManagerInfo::kFileBufferWritten ||
                               info.type == ManagerInfo::kFileDone;
            if (kept && bytes && std::string(info.name).ends_with("big.pat"))
                kept->insert(info.kept);
        };
        auto manager = Manager(base, run);
        EXPECT_TRUE(manager->Start());
        return run.Wait();
    }
};

}  // namespace

TEST_F(ResumedListDownload, ASecondRunFetchesOnlyWhatTheFirstDidNotKeep)
{
    // "changed": the server's file and the list change between the runs;
    // "no ranges": the second run meets a server that always sends it all.
    struct Case {
        const char* name;
        bool changed;
        bool ignoresRanges;
    } cases[] = {{"unchanged", false, false}, {"changed", true, false}, {"no ranges", false, true}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty downloads folder. SetUp rewrites the server files that
        // the "changed" case replaced.
        std::filesystem::remove_all(downloads.Path());
        std::filesystem::create_directories(downloads.Path());
        SetUp();
        // At 4 MiB/s the 12 MiB file takes about three seconds, so it can be stopped partway.
        NginxServer nginx(server.Path(), {nullptr, "limit_rate 4m;"});
        const uint64_t kept = StopMidFile(nginx.BaseUrl(), 4 * kMiB);
        // At least 4 MiB was kept, and less than the whole file, so there is something left to
        // resume.
        ASSERT_GE(kept, 4 * kMiB);
        ASSERT_LT(kept, big.size());

        std::string expected = big;
        if (c.changed) {
            // A 13 MiB replacement, also above the resume threshold.
            expected = testsupport::RandomBytes(13 * kMiB, 23);
            server.WriteFile("files/big.pat", expected);
            server.WriteFile("list.txt", Line("small.pat", small) + Line("big.pat", expected));
        }
        FaultServer whole;
        // This route sends all of big.pat, ignoring any Range.
        FaultServer::Behavior noRanges{200, big};
        noRanges.ranges = false;
        whole.SetRoute("/files/big.pat", noRanges);
        whole.SetRoute("/list.txt", {200, Line("small.pat", small) + Line("big.pat", big)});
        whole.SetRoute("/files/small.pat", {200, small});

        std::set<int64_t> reportedKept;
        ASSERT_EQ(FinishRun(c.ignoresRanges ? whole.BaseUrl() : nginx.BaseUrl(), &reportedKept),
                  ManagerInfo::kAllDone);
        EXPECT_TRUE(ReadWholeFile(downloads / "big.pat") == expected);
        // The window takes the kept part out of what is left, not as fetched.
        const bool resumed = !c.changed && !c.ignoresRanges;
        // Worked cases: an unchanged resume reports the record's byte count as kept in every
        // event. A changed file or a server without ranges reports 0.
        EXPECT_EQ(reportedKept, std::set<int64_t>{resumed ? static_cast<int64_t>(kept) : 0});
        EXPECT_FALSE(std::filesystem::exists(downloads / PartialRecord::PartialName("big.pat")));
        EXPECT_FALSE(std::filesystem::exists(downloads / PartialRecord::RecordName("big.pat")));

        if (c.ignoresRanges) {
            const auto headers = whole.LastHeaders("/files/big.pat");
            const auto range = headers.find("Range");
            ASSERT_NE(range, headers.end()) << "the kept part was offered";
            // The request asked for the kept part's end onward, for example "bytes=4194304-" after
            // 4 MiB.
            EXPECT_EQ(range->second, "bytes=" + std::to_string(kept) + "-");
            EXPECT_EQ(headers.count("If-Range"), 1u) << "nginx named a validator";
            continue;
        }
        std::vector<NginxServer::LogEntry> fetches;
        for (const auto& entry : nginx.AccessLog())
            if (entry.uri == "/files/big.pat")
                fetches.push_back(entry);
        ASSERT_EQ(fetches.size(), 2u);
        // Resumed, the second fetch is a 206 carrying only the rest. Changed, it is a 200 carrying
        // all 13 MiB.
        EXPECT_EQ(fetches[1].status, c.changed ? 200 : 206);
        EXPECT_EQ(fetches[1].bodyBytes, c.changed ? expected.size() : big.size() - kept);
    }
}

TEST_F(ResumedListDownload, PartsOfFilesNoLongerListedAreRemoved)
{
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 4m;"});
    // Leaves a partial and record of big.pat behind.
    StopMidFile(nginx.BaseUrl(), 2 * kMiB);
    // Only the names this run owns go; a look-alike stays.
    downloads.WriteFile("sub/old.pat.zarn-partial", "x");
    downloads.WriteFile("notes.zarn-partial.txt", "mine");
    // big.pat is dropped from the list, so its partial and record no longer belong to any entry.
    server.WriteFile("list.txt", Line("small.pat", small) + Line("sub/other.pat", small));
    server.WriteFile("files/sub/other.pat", small);

    ASSERT_EQ(FinishRun(nginx.BaseUrl()), ManagerInfo::kAllDone);
    EXPECT_FALSE(std::filesystem::exists(downloads / PartialRecord::PartialName("big.pat")));
    EXPECT_FALSE(std::filesystem::exists(downloads / PartialRecord::RecordName("big.pat")));
    EXPECT_FALSE(std::filesystem::exists(downloads / "sub/old.pat.zarn-partial"));
    EXPECT_TRUE(std::filesystem::exists(downloads / "notes.zarn-partial.txt"));
}

TEST_F(ResumedListDownload, ABadDigestDiscardsTheKeptPart)
{
    // Large enough that a record is written mid-file; the corrupt byte lies
    // before it, so resuming would repeat the fault on every retry.
    const std::string large = testsupport::RandomBytes(40 * kMiB, 24);
    FaultServer faults;
    FaultServer::Behavior corrupt{200, large};
    // Only the first answer is corrupt, so the retry succeeds.
    corrupt.corruptTimes = 1;
    faults.SetRoute("/files/large.pat", corrupt);
    faults.SetRoute("/list.txt", {200, Line("large.pat", large)});
    EventLog run;
    auto manager = Manager(faults.BaseUrl(), run);
    manager->SetRetryPause(std::chrono::milliseconds(5), std::chrono::milliseconds(5));
    ASSERT_TRUE(manager->Start());
    ASSERT_EQ(run.Wait(), ManagerInfo::kAllDone);
    EXPECT_EQ(manager->GetRetryCount(), 1);
    EXPECT_EQ(faults.RequestCount("/files/large.pat"), 2u);
    // One retry and two requests, and the second one carries no Range, so the bad kept part was
    // thrown away.
    EXPECT_EQ(faults.LastHeaders("/files/large.pat").count("Range"), 0u) << "the retry starts from nothing";
    EXPECT_TRUE(ReadWholeFile(downloads / "large.pat") == large);
}

TEST_F(ResumedListDownload, AKeptPartNeedsRoomOnlyForTheRest)
{
    // A 9 MiB kept part of the 12 MiB big.pat.
    constexpr uint64_t kPart = 9 * kMiB;
    // The record holds big.pat's size, its digest, an empty third field and 9 MiB kept.
    const PartialRecord valid{big.size(), Md5(big), "", kPart};
    PartialRecord otherFile = valid;
    otherFile.digest = Md5(small);
    // 12 MiB + 5 + 3000 bytes for both files. A usable part lowers the need by 9 MiB, to 3 MiB +
    // 3005.
    const uint64_t whole = big.size() + small.size();
    const struct {
        const char* name;
        PartialRecord record;
        uint64_t partBytes;  // on the disk
        uint64_t needed;
    } cases[] = {
        {"usable part", valid, kPart, whole - kPart},
        {"part of another file", otherFile, kPart, whole},
        {"record beyond the part", valid, kPart - 1, whole},
    };
    NginxServer nginx(server.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte short of the need must fail with ENOSPC, and exactly the need must succeed.
        for (const uint64_t free : {c.needed - 1, c.needed}) {
            std::filesystem::remove_all(downloads.Path());
            // The part on disk holds partBytes. In the last case it is one byte shorter than the
            // record claims, so the part cannot be used.
            downloads.WriteFile(PartialRecord::PartialName("big.pat"), big.substr(0, c.partBytes));
            ASSERT_TRUE(c.record.Save(downloads.Path(), "big.pat"));
            EventLog run;
            auto manager = Manager(nginx.BaseUrl(), run);
            manager->SetFreeSpaceQuery([free](const std::string&) { return std::optional<uint64_t>(free); });
            ASSERT_TRUE(manager->Start());
            if (free < c.needed) {
                EXPECT_EQ(run.Wait(), ManagerInfo::kWriteFailed);
                EXPECT_EQ(run.finalValue(), ENOSPC);
            } else {
                EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
                EXPECT_TRUE(ReadWholeFile(downloads / "big.pat") == big);
            }
        }
    }
}
