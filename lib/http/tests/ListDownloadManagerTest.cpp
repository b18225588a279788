/*
 * Runs ListDownloadManager end to end against a real nginx or a scripted FaultServer. The checks
 * cover which files are fetched, how list columns and digest case are read, how retries,
 * cancelling, size limits and free space end a run, and that failures leave the install folder as
 * it was, with no temporary files and no followed links. The PatchManager fixture serves a list of
 * three good lines plus one two-column line. It installs kept.pat as served and stale.pat with
 * other bytes, and leaves data/fresh.pat missing. Each test starts a manager, waits on an EventLog
 * for the final event type, then checks its value, the request counts and the files on disk.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"
#include "http/ListDownloadManager.h"
#include "platform/HttpErrors.h"
#include "support/FaultServer.h"
#include "support/FileSizeLimit.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

#include "ManagerEventLog.h"

using namespace Mirev::Http;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

using managertest::EventLog;
using managertest::Line;
using managertest::Md5;

// For runs that fail ten times on purpose.
constexpr std::chrono::milliseconds kShortPause{5};

class PatchManager : public ::testing::Test {
protected:
    TemporaryDirectory server, installed, downloads;
    // Three contents of different sizes, 300000, 2000 and 5000 bytes, so a sum of queued bytes
    // shows which files were queued.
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
        // The "only\ttwo" line has just two columns and is skipped, which is why the entry count
        // is 3 and not 4.
        server.WriteFile("list.txt", Line("kept.pat", kept) + "only\ttwo\n" + Line("data/fresh.pat", fresh) +
                                         Line("stale.pat", stale));
        installed.WriteFile("kept.pat", kept);
        // Same name and different bytes: stale.pat must be fetched and replaced.
        installed.WriteFile("stale.pat", "old bytes");
    }
};

}  // namespace

TEST_F(PatchManager, FullRunDownloadsOnlyWhatIsMissingOrDifferent)
{
    NginxServer nginx(server.Path());
    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);

    const auto types = run.Types();
    // The first five events must come in exactly this order. Events after them depend on how the
    // downloads progress.
    const std::vector<int32_t> opening{ManagerInfo::kStarting, ManagerInfo::kListArrived, ManagerInfo::kComparing,
                                       ManagerInfo::kCompared, ManagerInfo::kDownloading};
    ASSERT_GE(types.size(), opening.size());
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), types.begin()));
    EXPECT_EQ(run.Count(ManagerInfo::kFileDone), 2);
    // 300000 + 2000 = 302000: kept.pat matched what is installed and is not queued.
    EXPECT_EQ(run.queuedBytes(), static_cast<int64_t>(fresh.size() + stale.size()));
    EXPECT_EQ(manager.GetEntryCount(), 3) << "the two-column line is ignored";
    // The checked count includes the matching file as well as the two that differ.
    EXPECT_EQ(manager.GetCheckedCount(), 3);

    // EXPECT_TRUE with == keeps gtest from printing 300000 bytes of both sides on failure.
    EXPECT_TRUE(ReadWholeFile(installed / "data/fresh.pat") == fresh);
    EXPECT_EQ(ReadWholeFile(installed / "stale.pat"), stale);
    EXPECT_EQ(nginx.RequestCount("/files/kept.pat"), 0u);
    // One request for stale.pat and none for kept.pat: only the differing file is fetched.
    EXPECT_EQ(nginx.RequestCount("/files/stale.pat"), 1u);
}

TEST_F(PatchManager, SecondDirectoryAndLocalSourceSaveDownloads)
{
    NginxServer nginx(server.Path());
    TemporaryDirectory source;
    source.WriteFile("data/fresh", fresh);     // the ".pat" name without its ending
    downloads.WriteFile("stale.pat", stale);  // already downloaded earlier
    EventLog run;
    // Starts at -1 so a missing kFileDone shows. It is written in the callback and read by the
    // test, hence atomic.
    std::atomic<int64_t> copyKept{-1};
    run.onEvent = [&copyKept](const ManagerInfo& info) {
        if (info.type == ManagerInfo::kFileDone)
            copyKept = info.kept;
    };
    // downloads.Path() is given as the fourth argument, and stale.pat already sits there with the
    // served bytes.
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), downloads.Path(),
                                installed.Path(), run.Callback());
    manager.SetLocalSource(source.Path());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
    EXPECT_EQ(run.Count(ManagerInfo::kFileDone), 1) << "the copy counts as done";
    // kept equals the whole 300000 bytes, so none of data/fresh.pat was fetched.
    EXPECT_EQ(copyKept, static_cast<int64_t>(fresh.size())) << "none of it came from the server";
    EXPECT_TRUE(ReadWholeFile(downloads / "data/fresh.pat") == fresh);
    EXPECT_EQ(nginx.RequestCount("/files/data/fresh.pat"), 0u);
    // Neither file is requested: one is copied from the local source, the other found already
    // downloaded.
    EXPECT_EQ(nginx.RequestCount("/files/stale.pat"), 0u);
}

TEST_F(PatchManager, CrcModeAndDigestsInAnyCase)
{
    NginxServer nginx(server.Path());
    // CRC-32 of kept.pat's bytes, written into the list as a decimal number.
    const uint32_t crc = Mirev::Crypt::Crc32::Compute(kept.data(), kept.size());
    // The fifth column switches every check to CRC-32: the bogus MD5 text no longer matters.
    server.WriteFile("crc.txt", "kept.pat\t" + std::to_string(kept.size()) + "\tNOT-AN-MD5\t" + std::to_string(crc) +
                                    "\t0\n");
    EventLog crcRun;
    ListDownloadManager crcManager(nginx.Url("crc.txt"), downloads / "crc.txt", nginx.Url("files/"), "",
                                   installed.Path(), crcRun.Callback());
    ASSERT_TRUE(crcManager.Start());
    EXPECT_EQ(crcRun.Wait(), ManagerInfo::kAllDone);
    // Nothing is queued: the installed kept.pat matched by CRC despite the bogus MD5 column.
    EXPECT_EQ(crcRun.queuedBytes(), 0);

    // Lists made by other tools write lower case: the installed file counts
    // as present and the downloaded one verifies.
    auto lowerLine = [](const std::string& name, const std::string& content) {
        std::string digest = Md5(content);
        for (char& c : digest)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name + "\t" + std::to_string(content.size()) + "\t" + digest + "\n";
    };
    server.WriteFile("lower.txt", lowerLine("kept.pat", kept) + lowerLine("data/fresh.pat", fresh));
    EventLog lowerRun;
    ListDownloadManager lowerManager(nginx.Url("lower.txt"), downloads / "lower.txt", nginx.Url("files/"), "",
                                     installed.Path(), lowerRun.Callback());
    ASSERT_TRUE(lowerManager.Start());
    EXPECT_EQ(lowerRun.Wait(), ManagerInfo::kAllDone);
    // Only data/fresh.pat, 300000 bytes, is queued. The lower-case digest still matched the
    // installed kept.pat.
    EXPECT_EQ(lowerRun.queuedBytes(), static_cast<int64_t>(fresh.size())) << "only the missing file";
    // No retries: the downloaded file matched the lower-case digest on its first try.
    EXPECT_EQ(lowerManager.GetRetryCount(), 0);
    EXPECT_TRUE(ReadWholeFile(installed / "data/fresh.pat") == fresh);
}

TEST_F(PatchManager, TenCorruptDownloadsEndTheRun)
{
    FaultServer faults;
    FaultServer::Behavior corrupt{200, fresh};
    // Every answer is corrupt, so the run can only end by giving up.
    corrupt.corruptTimes = 1000;
    faults.SetRoute("/files/data/fresh.pat", corrupt);
    faults.SetRoute("/list.txt", {200, Line("data/fresh.pat", fresh)});
    EventLog run;
    ListDownloadManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                                installed.Path(), run.Callback());
    // Five-millisecond pauses keep the ten attempts short.
    manager.SetRetryPause(kShortPause, kShortPause);
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kVerificationFailed);
    // Ten requests and ten counted retries, and then the run ends with kVerificationFailed.
    EXPECT_EQ(faults.RequestCount("/files/data/fresh.pat"), 10u);
    EXPECT_EQ(manager.GetRetryCount(), 10);
}

TEST_F(PatchManager, SizeMustMatchTheListEvenWithoutContentLength)
{
    FaultServer faults;
    const std::string shortBody = fresh.substr(0, 1000);
    FaultServer::Behavior chunked{200, shortBody};
    // Without Content-Length the manager cannot compare the announced length with the list before
    // the body ends.
    chunked.omitContentLength = true;
    faults.SetRoute("/files/x.pat", chunked);
    // The list's digest is that of the short body, but its size is the full one.
    faults.SetRoute("/list.txt", {200, "x.pat\t" + std::to_string(fresh.size()) + "\t" + Md5(shortBody) + "\n"});
    EventLog run;
    ListDownloadManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                                installed.Path(), run.Callback());
    manager.SetRetryPause(kShortPause, kShortPause);
    ASSERT_TRUE(manager.Start());
    // The body matches the digest, but 1000 bytes is not the listed 300000, so verification still
    // fails.
    EXPECT_EQ(run.Wait(), ManagerInfo::kVerificationFailed);
    EXPECT_EQ(run.Count(ManagerInfo::kFileDone), 0);
}

TEST_F(PatchManager, CancelDuringADownloadEndsWithCancelled)
{
    // limit_rate 100k slows nginx so the 300000-byte file takes seconds, and a kFileData event
    // arrives mid-download.
    NginxServer nginx(server.Path(), {nullptr, "limit_rate 100k;"});
    EventLog run;
    // Stays null until the manager exists, so an event during construction cancels nothing.
    ListDownloadManager* self = nullptr;
    run.onEvent = [&self](const ManagerInfo& info) {
        if (info.type == ManagerInfo::kFileData && self)
            self->Cancel();
    };
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    self = &manager;
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kCancelled);
    // Cancelled mid-download, no file is reported done.
    EXPECT_EQ(run.Count(ManagerInfo::kFileDone), 0);
}

TEST_F(PatchManager, UnsafeNamesAreRejectedAndNeverWritten)
{
    NginxServer nginx(server.Path());
    // A parent-directory escape and an absolute path, followed by one ordinary name.
    server.WriteFile("escape.txt", Line("../escaped.pat", kept) + Line("/tmp/absolute.pat", kept) +
                                       Line("kept.pat", kept));
    EventLog run;
    ListDownloadManager manager(nginx.Url("escape.txt"), downloads / "escape.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
    // Both unsafe names are listed as rejected. Only kept.pat remains as an entry.
    EXPECT_EQ(manager.RejectedEntries().size(), 2u);
    EXPECT_EQ(manager.GetEntryCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(installed.Path() + "/../escaped.pat"));
    // One request in all: kept.pat matches what is installed, and neither rejected name is ever
    // asked for.
    EXPECT_EQ(nginx.AccessLog().size(), 1u) << "only the list itself";
}

TEST_F(PatchManager, FailuresEndWithTheirKinds)
{
    NginxServer nginx(server.Path());
    server.WriteFile("missing-file.txt", Line("nowhere.pat", kept));

    // Each case gives a list URL, whether the run is copy-only, and the final event type and value
    // it must end with.
    struct Case {
        const char* name;
        std::string listUrl;
        bool copyOnly;
        int32_t expected;
        int64_t value;
    } cases[] = {
        {"list not found", nginx.Url("no-list.txt"), false, ManagerInfo::kListHttpStatus, 404},
        {"file not found", nginx.Url("missing-file.txt"), false, ManagerInfo::kFileHttpStatus, 404},
        {"copy only", nginx.Url("missing-file.txt"), true, ManagerInfo::kNetworkError, 404},
        {"no server", "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/list.txt", false,
         ManagerInfo::kNetworkError, 12029},
    };
    // Each case gets a fresh log and manager, all sharing the same local list path.
    for (const Case& c : cases) {
        EventLog run;
        ListDownloadManager manager(c.listUrl, downloads / "l.txt", nginx.Url("files/"), "", installed.Path(),
                                    run.Callback());
        // In copy-only mode the missing file ends the run with kNetworkError carrying 404, not
        // kFileHttpStatus.
        manager.SetCopyOnly(c.copyOnly);
        ASSERT_TRUE(manager.Start()) << c.name;
        EXPECT_EQ(run.Wait(), c.expected) << c.name;
        EXPECT_EQ(run.finalValue(), c.value) << c.name;
    }

    // With file writes capped at 100000 bytes, below data/fresh.pat's 300000, the run fails while
    // writing and reports EFBIG.
    testsupport::FileSizeLimit diskFull(100000);
    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "l.txt", nginx.Url("files/"), "", installed.Path(),
                                run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kWriteFailed);
    EXPECT_EQ(run.finalValue(), EFBIG);
}

namespace {

// Every file below `directory`, relative, sorted; links are listed, not followed.
std::vector<std::string> FilesBelow(const std::string& directory)
{
    // Entries that are not directories, plus every symlink, even one to a directory. The iterator
    // does not descend through directory links by default, so a link's target is never listed.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (!entry.is_directory() || entry.is_symlink())
            files.push_back(std::filesystem::relative(entry.path(), directory).generic_string());
    // Sorted so the result can be compared with a literal vector.
    std::sort(files.begin(), files.end());
    return files;
}

// The pid of a process that has ended, as a killed run leaves behind.
pid_t EndedProcess()
{
    // The child exits at once and the parent reaps it with waitpid, so the returned pid names no
    // running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST_F(PatchManager, OversizeBodiesEndAtTheListsSizeAndLeaveNothing)
{
    const std::string good = "0123456789";
    // 20 MiB of 'x', against a listed size of 10 bytes.
    const std::string flood(20u << 20, 'x');
    FaultServer::Behavior announced{200, flood};
    FaultServer::Behavior chunked{200, flood};
    chunked.omitContentLength = true;
    const struct {
        const char* name;
        FaultServer::Behavior behavior;
        std::string digest;
    } cases[] = {
        {"announced", announced, Md5(good)},
        {"chunked", chunked, Md5(good)},
        {"no digest", announced, ""},
    };
    // Each case gets a new folder holding the old zarn.exe and a new server.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        folder.WriteFile("zarn.exe", "old good");
        FaultServer faults;
        faults.SetRoute("/files/zarn.exe", c.behavior);
        // The list promises 10 bytes. The "no digest" case leaves the digest column empty, and the
        // size limit still applies.
        faults.SetRoute("/list.txt", {200, "zarn.exe\t10\t" + c.digest + "\n"});
        EventLog run;
        ListDownloadManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                                    folder.Path(), run.Callback());
        ASSERT_TRUE(manager.Start());
        EXPECT_EQ(run.Wait(), ManagerInfo::kNetworkError);
        EXPECT_EQ(run.finalValue(), platform::http::kErrorResponseTooLarge);
        // One request only: an oversize answer is not retried.
        EXPECT_EQ(faults.RequestCount("/files/zarn.exe"), 1u) << "no retry of an oversize answer";
        EXPECT_EQ(ReadWholeFile(folder / "zarn.exe"), "old good");
        // Only zarn.exe remains, so no partial or temporary file was left beside it.
        EXPECT_EQ(FilesBelow(folder.Path()), std::vector<std::string>{"zarn.exe"});
    }

    // An error page longer than the entry is reported by its status.
    {
        FaultServer faults;
        // A 503 with 1000 bytes, also longer than the 10 listed: the status is reported, not the
        // size.
        faults.SetRoute("/files/zarn.exe", {503, std::string(1000, 'e')});
        faults.SetRoute("/list.txt", {200, "zarn.exe\t10\t" + Md5(good) + "\n"});
        EventLog run;
        ListDownloadManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                                    installed.Path(), run.Callback());
        ASSERT_TRUE(manager.Start());
        EXPECT_EQ(run.Wait(), ManagerInfo::kFileHttpStatus);
        EXPECT_EQ(run.finalValue(), 503);
    }

    // The list itself is held to a few MiB.
    FaultServer faults;
    // One byte over kMaxListBytes, made of newlines only.
    faults.SetRoute("/list.txt", {200, std::string(ListDownloadManager::kMaxListBytes + 1, '\n')});
    TemporaryDirectory lists;
    lists.WriteFile("list.txt", "the previous list\n");
    EventLog run;
    ListDownloadManager manager(faults.Url("list.txt"), lists / "list.txt", faults.Url("files/"), "", installed.Path(),
                                run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kNetworkError);
    EXPECT_EQ(run.finalValue(), platform::http::kErrorResponseTooLarge);
    // The previous list keeps its name and content, and no temporary file is left next to it.
    EXPECT_EQ(FilesBelow(lists.Path()), std::vector<std::string>{"list.txt"});
    EXPECT_EQ(ReadWholeFile(lists / "list.txt"), "the previous list\n");
}

TEST_F(PatchManager, BadDownloadsNeverReplaceTheInstalledFile)
{
    FaultServer faults;
    FaultServer::Behavior corrupt{200, stale};
    corrupt.corruptTimes = 1000;
    faults.SetRoute("/files/stale.pat", corrupt);
    FaultServer::Behavior cut{200, fresh};
    // The body stops after 1000 of its 300000 bytes.
    cut.truncateAfter = 1000;
    faults.SetRoute("/files/data/fresh.pat", cut);
    // An older data/fresh.pat is installed so a bad download would have a file to replace.
    installed.WriteFile("data/fresh.pat", "older fresh");
    for (const char* list : {"stale.pat", "data/fresh.pat"}) {
        SCOPED_TRACE(list);
        // One file per pass, listed with its correct size and digest, so only the served body is
        // wrong.
        faults.SetRoute("/list.txt", {200, Line(list, std::string(list) == "stale.pat" ? stale : fresh)});
        EventLog run;
        ListDownloadManager manager(faults.Url("list.txt"), downloads / "list.txt", faults.Url("files/"), "",
                                    installed.Path(), run.Callback());
        manager.SetRetryPause(kShortPause, kShortPause);
        ASSERT_TRUE(manager.Start());
        // Any end other than kAllDone will do: a corrupt body and a cut body end in different
        // ways.
        EXPECT_NE(run.Wait(), ManagerInfo::kAllDone);
    }
    EXPECT_EQ(ReadWholeFile(installed / "stale.pat"), "old bytes");
    EXPECT_EQ(ReadWholeFile(installed / "data/fresh.pat"), "older fresh");
    // Exactly the three files from before the runs, with no temporary or partial files added.
    EXPECT_EQ(FilesBelow(installed.Path()), (std::vector<std::string>{"data/fresh.pat", "kept.pat", "stale.pat"}));
}

TEST_F(PatchManager, KilledRunsLeaveNoTemporaryFilesBehind)
{
    NginxServer nginx(server.Path());
    // A temporary-file name built around a pid that no process holds, as a run that was killed
    // would leave.
    const std::string killed = ".zarn-" + std::to_string(EndedProcess()) + ".tmp";
    installed.WriteFile("data/fresh.pat" + killed, "half a download");
    installed.WriteFile("kept.pat" + killed, "half");
    downloads.WriteFile("list.txt" + killed, "half a list");
    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
    // The leftovers of the ended pid are gone from both folders, and the run's own files are in
    // place.
    EXPECT_EQ(FilesBelow(installed.Path()), (std::vector<std::string>{"data/fresh.pat", "kept.pat", "stale.pat"}));
    EXPECT_EQ(FilesBelow(downloads.Path()), std::vector<std::string>{"list.txt"});
}

TEST_F(PatchManager, LinksInTheInstallFolderAreNeverFollowed)
{
    NginxServer nginx(server.Path());
    TemporaryDirectory outside;
    outside.WriteFile("victim", "outside");
    std::filesystem::create_symlink(outside.Path(), installed / "data");                // data -> outside
    std::filesystem::remove(installed / "stale.pat");
    std::filesystem::create_symlink(outside / "victim", installed / "stale.pat");  // a link as the name

    server.WriteFile("stale-only.txt", Line("stale.pat", stale));
    EventLog replaced;
    ListDownloadManager first(nginx.Url("stale-only.txt"), downloads / "s.txt", nginx.Url("files/"), "",
                              installed.Path(), replaced.Callback());
    ASSERT_TRUE(first.Start());
    EXPECT_EQ(replaced.Wait(), ManagerInfo::kAllDone);
    EXPECT_FALSE(std::filesystem::is_symlink(installed / "stale.pat")) << "the link is replaced, not written through";
    EXPECT_EQ(ReadWholeFile(installed / "stale.pat"), stale);

    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    // The second run must write data/fresh.pat through the data link and is refused. ELOOP is the
    // value reported for the link.
    EXPECT_EQ(run.Wait(), ManagerInfo::kWriteFailed);
    EXPECT_EQ(run.finalValue(), ELOOP);
    // Nothing was created in or written to the link's target.
    EXPECT_EQ(FilesBelow(outside.Path()), std::vector<std::string>{"victim"});
    EXPECT_EQ(ReadWholeFile(outside / "victim"), "outside");
}

TEST_F(PatchManager, NamesWithSpacesAndPercentSignsAreFetched)
{
    server.WriteFile("files/a b.pat", kept);
    server.WriteFile("files/100%.pat", stale);
    // A space and a percent sign must be escaped in the request path for nginx to find these
    // files.
    server.WriteFile("spaces.txt", Line("a b.pat", kept) + Line("100%.pat", stale));
    NginxServer nginx(server.Path());
    EventLog run;
    ListDownloadManager manager(nginx.Url("spaces.txt"), downloads / "spaces.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kAllDone);
    EXPECT_EQ(ReadWholeFile(installed / "a b.pat"), kept);
    EXPECT_EQ(ReadWholeFile(installed / "100%.pat"), stale);
}

TEST_F(PatchManager, ARunThatDoesNotFitEndsBeforeFetchingAnything)
{
    NginxServer nginx(server.Path());
    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                installed.Path(), run.Callback());
    std::string asked;
    // 300000 + 2000 = 302000 bytes to fetch.
    const int64_t needed = static_cast<int64_t>(fresh.size() + stale.size());
    // The query reports 301999 bytes free, one short, and records which directory was asked.
    manager.SetFreeSpaceQuery([&](const std::string& directory) {
        asked = directory;
        return std::optional<uint64_t>(needed - 1);
    });
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(run.Wait(), ManagerInfo::kWriteFailed);
    EXPECT_EQ(run.finalValue(), ENOSPC);
    // The last event names the installed folder as the place that is short of room.
    EXPECT_EQ(run.Names().back(), installed.Path());
    EXPECT_EQ(asked, installed.Path());
    // Only the list was fetched: the space check comes before any file download.
    EXPECT_EQ(nginx.AccessLog().size(), 1u) << "only the list itself";

    EventLog exact;
    ListDownloadManager fits(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "", installed.Path(),
                             exact.Callback());
    // Exactly 302000 free bytes is enough, so equality passes the check.
    fits.SetFreeSpaceQuery([&](const std::string&) { return std::optional<uint64_t>(needed); });
    ASSERT_TRUE(fits.Start());
    EXPECT_EQ(exact.Wait(), ManagerInfo::kAllDone);
}

TEST_F(PatchManager, ARealSmallFileSystemIsNotFilled)
{
    TemporaryDirectory mountPoint;
    // A 128 KiB tmpfs, smaller than data/fresh.pat's 300000 bytes. Mounting needs privileges, so
    // the test is skipped without them.
    if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    NginxServer nginx(server.Path());
    EventLog run;
    ListDownloadManager manager(nginx.Url("list.txt"), downloads / "list.txt", nginx.Url("files/"), "",
                                mountPoint.Path(), run.Callback());
    ASSERT_TRUE(manager.Start());
    const int result = run.Wait();
    // Listed before unmounting, since the files vanish with the tmpfs.
    const auto left = FilesBelow(mountPoint.Path());
    ::umount(mountPoint.Path().c_str());
    EXPECT_EQ(result, ManagerInfo::kWriteFailed);
    EXPECT_EQ(run.finalValue(), ENOSPC);
    // A run that filled the disk leaves nothing behind, not even a partial file.
    EXPECT_TRUE(left.empty());
}
