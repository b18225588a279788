/*
 * Runs HttpPatchManager end to end against a local nginx or a fault-injecting server. Each test
 * writes a tab-separated list (name, size and MD5, with optional further columns) and the file
 * bodies into temporary directories, starts a manager, then blocks in EventLog::Wait until the
 * run's final event. The log keeps every event type, the byte total announced with kCompared and
 * the final event's value. Tests then check event order and counts, the installed bytes and how
 * often the server was asked for each path. Start follows construction, and Wait is the point
 * after which the manager and the files are inspected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"
#include "http/HttpPatchManager.h"
#include "support/FaultServer.h"
#include "support/FileSizeLimit.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Http;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Hex MD5 text in the library's own formatting; a lower-cased copy of it never matches (see
// CrcModeAndLowerCaseDigests).
std::string Md5(const std::string& s)
{
    return Mirev::Crypt::MD5::Text(s.data(), s.size());
}

// One list line, name TAB size TAB md5 NEWLINE; for the 5000-byte kept body that is
// "kept.pat\t5000\t<md5 of kept>\n".
std::string Line(const std::string& name, const std::string& content)
{
    return name + "\t" + std::to_string(content.size()) + "\t" + Md5(content) + "\n";
}

// Collects a run's events up to its single final one (8 to 14).
class EventLog {
public:
    // The callback captures this, so the log must outlive the manager it is given to; lock_ lets
    // Wait, Count and Types read while events are still arriving.
    HttpPatchManager::Callback Callback()
    {
        return [this](sManagerInfo info) {
            std::lock_guard guard(lock_);
            types_.push_back(info.type);
            names_.push_back(info.name ? info.name : "");
            // Every type from kAllDone upward counts as final. Only the first one sets done_,
            // since a promise can be set once, and later ones are only counted so Wait can flag
            // them.
            if (info.type >= sManagerInfo::kAllDone) {
                finalValue_ = info.value;
                if (++finals_ == 1)
                    done_.set_value();
            }
            // kCompared carries the bytes queued for download; in the full run that is
            // fresh.size() + stale.size() = 302000.
            if (info.type == sManagerInfo::kCompared)
                queuedBytes_ = info.value;
            if (onEvent)
                onEvent(info);
            return 0;
        };
    }

    // Waits for the end; returns the final type.
    int Wait()
    {
        // Gives the run 60 seconds, then waits 50 ms more so a stray second final event can land
        // before finals_ is checked. Returns -1 when nothing was logged.
        EXPECT_EQ(done_.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard guard(lock_);
        EXPECT_EQ(finals_, 1) << "exactly one final event";
        return types_.empty() ? -1 : types_.back();
    }

    int Count(int32_t type)
    {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(types_.begin(), types_.end(), type));
    }

    std::vector<int32_t> Types()
    {
        std::lock_guard guard(lock_);
        return types_;
    }

    // Starts at -1, so a run that never sent kCompared is told apart from one that queued 0 bytes.
    int64_t queuedBytes() const { return queuedBytes_; }
    int64_t finalValue() const { return finalValue_; }
    // Optional hook, called under lock_ after the event is recorded.
    std::function<void(const sManagerInfo&)> onEvent;

private:
    std::mutex lock_;
    std::vector<int32_t> types_;
    std::vector<std::string> names_;
    std::promise<void> done_;
    int finals_ = 0;
    int64_t queuedBytes_ = -1;
    int64_t finalValue_ = 0;
};

// Three bodies of distinct sizes: fresh is the large one that also drives the size-limit failure,
// stale and kept are small.
class PatchManager : public ::testing::Test {
protected:
    TemporaryDirectory server, installed, downloads;
    std::string fresh = testsupport::RandomBytes(300000, 1);
    std::string stale = testsupport::RandomBytes(2000, 2);
    std::string kept = testsupport::RandomBytes(5000, 3);

    // A list of three files on the server: one installed and right, one
    // installed but different, one missing.
    void SetUp() override
    {
        server.WriteFile("files/kept.pat", kept);
        server.WriteFile("files/data/fresh.pat", fresh);
        server.WriteFile("files/stale.pat", stale);
        // Besides the three entries, the list carries "only\ttwo", a line without a digest column,
        // which the manager is expected to skip.
        server.WriteFile("list.txt", Line("kept.pat", kept) + "only\ttwo\n" + Line("data/fresh.pat", fresh) +
                                         Line("stale.pat", stale));
        installed.WriteFile("kept.pat", kept);
        // stale.pat is installed with other bytes and another size, so the comparison must queue
        // it.
        installed.WriteFile("stale.pat", "old bytes");
    }
};

}  // namespace

// kept.pat matches and is never requested; fresh (missing) and stale (different) are fetched, and
// three entries are checked.
TEST_F(PatchManager, FullRunDownloadsOnlyWhatIsMissingOrDifferent)
{
    NginxServer nginx(server.Path());
    EventLog run;
    HttpPatchManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                             installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kAllDone);

    const auto types = run.Types();
    // These five events must open the run, in this order, before any per-file event.
    const std::vector<int32_t> opening{sManagerInfo::kStarting, sManagerInfo::kListArrived, sManagerInfo::kComparing,
                                       sManagerInfo::kCompared, sManagerInfo::kDownloading};
    ASSERT_GE(types.size(), opening.size());
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), types.begin()));
    EXPECT_EQ(run.Count(sManagerInfo::kFileDone), 2);
    EXPECT_EQ(run.queuedBytes(), static_cast<int64_t>(fresh.size() + stale.size()));
    EXPECT_EQ(manager.GetEntryCount(), 3) << "the two-column line is ignored";
    EXPECT_EQ(manager.GetCheckedCount(), 3);

    EXPECT_TRUE(ReadWholeFile(installed / "data/fresh.pat") == fresh);
    EXPECT_EQ(ReadWholeFile(installed / "stale.pat"), stale);
    EXPECT_EQ(nginx.RequestCount("/files/kept.pat"), 0u);
    EXPECT_EQ(nginx.RequestCount("/files/stale.pat"), 1u);
}

// Two ways around the network: stale.pat already sits in the second directory, passed as the
// fourth argument, and fresh is found in the local source under its name without ".pat". Neither
// is requested; only the copy of fresh reports kFileDone, and it lands in
// downloads/data/fresh.pat.
TEST_F(PatchManager, SecondDirectoryAndLocalSourceSaveDownloads)
{
    NginxServer nginx(server.Path());
    TemporaryDirectory source;
    source.WriteFile("data/fresh", fresh);     // the ".pat" name without its ending
    downloads.WriteFile("stale.pat", stale);  // already downloaded earlier
    EventLog run;
    HttpPatchManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), downloads.Path(),
                             installed.Path(), run.Callback());
    manager.SetLocalSource(source.Path());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kAllDone);
    EXPECT_EQ(run.Count(sManagerInfo::kFileDone), 1) << "the copy counts as done";
    EXPECT_TRUE(ReadWholeFile(downloads / "data/fresh.pat") == fresh);
    EXPECT_EQ(nginx.RequestCount("/files/data/fresh.pat"), 0u);
    EXPECT_EQ(nginx.RequestCount("/files/stale.pat"), 0u);
}

TEST_F(PatchManager, CrcModeAndLowerCaseDigests)
{
    NginxServer nginx(server.Path());
    const uint32_t crc = Mirev::Crypt::Crc32::Compute(kept.data(), kept.size());
    // The fifth column switches every check to CRC-32: the bogus MD5 text no longer matters.
    server.WriteFile("crc.txt", "kept.pat\t" + std::to_string(kept.size()) + "\tNOT-AN-MD5\t" + std::to_string(crc) +
                                    "\t0\n");
    EventLog crcRun;
    HttpPatchManager crcManager(nginx.Url("crc.txt"), downloads / "crc.txt", nginx.Url("files/"), "",
                                installed.Path(), crcRun.Callback());
    ASSERT_TRUE(crcManager.Start());
    EXPECT_EQ(crcRun.Wait(), sManagerInfo::kAllDone);
    // Zero queued bytes shows kept.pat was accepted on its CRC alone.
    EXPECT_EQ(crcRun.queuedBytes(), 0);

    // A list whose only digest is the lower-cased MD5 of kept: the file is queued for download
    // although its bytes are right.
    std::string lower = Md5(kept);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    server.WriteFile("lower.txt", "kept.pat\t" + std::to_string(kept.size()) + "\t" + lower + "\n");
    EventLog lowerRun;
    HttpPatchManager lowerManager(nginx.Url("lower.txt"), downloads / "lower.txt", nginx.Url("files/"), "",
                                  installed.Path(), lowerRun.Callback());
    ASSERT_TRUE(lowerManager.Start());
    lowerRun.Wait();
    EXPECT_EQ(lowerRun.queuedBytes(), static_cast<int64_t>(kept.size())) << "a lower-case digest never matches";
}

// With corruptTimes far above the retry budget every body arrives corrupt; the run stops after
// exactly ten requests and ends in kVerificationFailed.
TEST_F(PatchManager, TenCorruptDownloadsEndTheRun)
{
    FaultServer faults;
    FaultServer::Behavior corrupt{200, fresh};
    corrupt.corruptTimes = 1000;
    faults.SetRoute("/files/data/fresh.pat", corrupt);
    faults.SetRoute("/list.txt", {200, Line("data/fresh.pat", fresh)});
    EventLog run;
    HttpPatchManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                             installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kVerificationFailed);
    EXPECT_EQ(faults.RequestCount("/files/data/fresh.pat"), 10u);
    EXPECT_EQ(manager.GetRetryCount(), 10);
}

TEST_F(PatchManager, SizeMustMatchTheListEvenWithoutContentLength)
{
    FaultServer faults;
    // Without Content-Length the 1000-byte body can only be caught by comparing it with the list's
    // 300000-byte size, since its MD5 matches.
    const std::string shortBody = fresh.substr(0, 1000);
    FaultServer::Behavior chunked{200, shortBody};
    chunked.omitContentLength = true;
    faults.SetRoute("/files/x.pat", chunked);
    // The list's digest is that of the short body, but its size is the full one.
    faults.SetRoute("/list.txt", {200, "x.pat\t" + std::to_string(fresh.size()) + "\t" + Md5(shortBody) + "\n"});
    EventLog run;
    HttpPatchManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                             installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kVerificationFailed);
    EXPECT_EQ(run.Count(sManagerInfo::kFileDone), 0);
}

TEST_F(PatchManager, CancelDuringADownloadEndsWithCancelled)
{
    // limit_rate slows nginx so the first kFileData event comes while fresh.pat is still
    // downloading; Cancel is then called from inside the callback.
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 100k;"});
    EventLog run;
    // The hook is built before the manager exists, so it reads the pointer through self, set once
    // construction is done; events before that do nothing.
    HttpPatchManager* self = nullptr;
    run.onEvent = [&self](const sManagerInfo& info) {
        if (info.type == sManagerInfo::kFileData && self)
            self->Cancel();
    };
    HttpPatchManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                             installed.Path(), run.Callback());
    self = &manager;
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kCancelled);
    EXPECT_EQ(run.Count(sManagerInfo::kFileDone), 0);
}

TEST_F(PatchManager, UnsafeNamesAreRejectedAndNeverWritten)
{
    NginxServer nginx(server.Path());
    // "../escaped.pat" and "/tmp/absolute.pat" are rejected while the list is read; kept.pat alone
    // remains and is already right, so the list is the only request.
    server.WriteFile("escape.txt", Line("../escaped.pat", kept) + Line("/tmp/absolute.pat", kept) +
                                       Line("kept.pat", kept));
    EventLog run;
    HttpPatchManager manager(nginx.Url("escape.txt"), downloads / "escape.txt", nginx.Url("files/"), "",
                             installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kAllDone);
    EXPECT_EQ(manager.RejectedEntries().size(), 2u);
    EXPECT_EQ(manager.GetEntryCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(installed.Path() + "/../escaped.pat"));
    EXPECT_EQ(nginx.AccessLog().size(), 1u) << "only the list itself";
}

// Each case pairs a final type with its value: a 404 for the list, a 404 for a listed file, the
// same 404 reported as kNetworkError in copy-only mode, and the value the table lists when nothing
// listens on a free port.
TEST_F(PatchManager, FailuresEndWithTheirKinds)
{
    NginxServer nginx(server.Path());
    server.WriteFile("missing-file.txt", Line("nowhere.pat", kept));

    struct Case {
        const char* name;
        std::string listUrl;
        bool copyOnly;
        int32_t expected;
        int64_t value;
    } cases[] = {
        {"list not found", nginx.Url("no-list.txt"), false, sManagerInfo::kListHttpStatus, 404},
        {"file not found", nginx.Url("missing-file.txt"), false, sManagerInfo::kFileHttpStatus, 404},
        {"copy only", nginx.Url("missing-file.txt"), true, sManagerInfo::kNetworkError, 404},
        {"no server", "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/list.txt", false,
         sManagerInfo::kNetworkError, 12029},
    };
    for (const Case& c : cases) {
        EventLog run;
        HttpPatchManager manager(c.listUrl, downloads / "l.txt", nginx.Url("files/"), "", installed.Path(),
                                 run.Callback());
        manager.SetCopyOnly(c.copyOnly);
        ASSERT_TRUE(manager.Start()) << c.name;
        EXPECT_EQ(run.Wait(), c.expected) << c.name;
        EXPECT_EQ(run.finalValue(), c.value) << c.name;
    }

    // The limit of 100000 bytes is below fresh's 300000, so writing it must fail, and the run ends
    // in kWriteFailed carrying EFBIG.
    testsupport::FileSizeLimit diskFull(100000);
    EventLog run;
    HttpPatchManager manager(nginx.Url("list.txt"), downloads / "l.txt", nginx.Url("files/"), "", installed.Path(),
                             run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), sManagerInfo::kWriteFailed);
    EXPECT_EQ(run.finalValue(), EFBIG);
}
