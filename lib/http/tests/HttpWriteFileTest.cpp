/*
 * Tests HttpWriteFile, which fetches a URL into a local file through an HttpSession, either
 * synchronously (Start returns once the transfer is over) or asynchronously (results come as
 * WriteInfo notifications). It also tests PartialRecord, the file kept beside a part download so a
 * resumable transfer can continue later. RunAsync gathers notification types until one at or above
 * kCompleted. Tests check the written bytes and MD5 text, states and error codes, and that a
 * failed transfer leaves an existing file as it was with no temporary file beside it. They also
 * check that destroying a writer stops its transfer, and that a kept part is resumed with Range
 * and If-Range or dropped, depending on the server's answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>
#include <vector>

#include "foundation/Crypt/MD5.h"
#include "http/HttpWriteFile.h"
#include "http/PartialRecord.h"
#include "platform/HttpErrors.h"
#include "support/FaultServer.h"
#include "support/Eventually.h"
#include "support/FileSizeLimit.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Http;
using Mirev::SmartPointer::SharedPtr;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;

namespace {

// Mode 0 gives a synchronous session, HttpSession::kAsynchronous an asynchronous one.
SharedPtr<HttpSession> Session(int mode)
{
    return SharedPtr<HttpSession>(new HttpSession(mode, true));
}

// The types of every notification until the final one.
struct Downloaded {
    std::vector<int32_t> types;
    WriteInfo last;
};

// Installs the callback, starts the writer and waits up to 30 seconds for a notification at or
// above kCompleted; result.last is then that final notification. The lock orders the callback's
// writes before the read here.
Downloaded RunAsync(HttpWriteFile& writer)
{
    Downloaded result;
    std::mutex lock;
    std::promise<void> done;
    writer.SetCallback([&](WriteInfo info) {
        std::lock_guard guard(lock);
        result.types.push_back(info.type);
        result.last = info;
        if (info.type >= WriteInfo::kCompleted)
            done.set_value();
        return 0;
    });
    EXPECT_TRUE(writer.Start());
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::lock_guard guard(lock);
    return result;
}

class WriteFile : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root, target;
    // 5 MiB plus 3 bytes: two full 2 MiB buffers and a 1 MiB + 3 remainder. The first test expects
    // kBufferWritten exactly twice, so only the full buffers report it.
    std::string content = testsupport::RandomBytes(5 * 1024 * 1024 + 3, 8);
    void SetUp() override { root.WriteFile("files/game.dat", content); }
};

}  // namespace

TEST_F(WriteFile, AsynchronousDownloadWritesTheFileAndItsDigest)
{
    NginxServer nginx(root.Path());
    // The directories a and b do not exist yet; the writer is expected to create them.
    HttpWriteFile writer(Session(HttpSession::kAsynchronous), nginx.Url("files/game.dat"), target / "a/b/game.dat");
    writer.EnableMD5();
    // The length 8 is that of "tag text"; tag, user value and the writer's own address all come
    // back in each WriteInfo, checked on the last one.
    writer.SetTag("tag text", 8);
    writer.SetUserValue(0x1234567890LL);
    const Downloaded result = RunAsync(writer);

    ASSERT_EQ(result.types.back(), WriteInfo::kCompleted);
    EXPECT_EQ(std::count(result.types.begin(), result.types.end(), WriteInfo::kBufferWritten), 2)
        << "5 MiB in 2 MiB buffers";
    EXPECT_EQ(result.last.total, static_cast<int64_t>(content.size()));
    EXPECT_STREQ(result.last.tag, "tag text");
    EXPECT_EQ(result.last.userValue, 0x1234567890LL);
    EXPECT_EQ(result.last.source, &writer);
    EXPECT_EQ(writer.GetState(), HttpWriteFile::kFinished);
    EXPECT_TRUE(ReadWholeFile(target / "a/b/game.dat") == content);
    EXPECT_EQ(writer.GetMD5Text(), Mirev::Crypt::MD5::Text(content.data(), content.size()));
}

TEST_F(WriteFile, SynchronousDownloadFinishesBeforeReturning)
{
    NginxServer nginx(root.Path());
    // In synchronous mode the whole transfer and the MD5 are done when Start returns.
    HttpWriteFile writer(Session(0), nginx.Url("files/game.dat"), target / "sync.dat");
    writer.EnableMD5();
    ASSERT_TRUE(writer.Start());
    EXPECT_EQ(writer.GetState(), HttpWriteFile::kFinished);
    EXPECT_TRUE(ReadWholeFile(target / "sync.dat") == content);
    EXPECT_EQ(writer.GetMD5Text(), Mirev::Crypt::MD5::Text(content.data(), content.size()));

    // A 404 makes Start return false, yet the state is kFinished: the exchange completed, and the
    // status is kept as the error code.
    HttpWriteFile missing(Session(0), nginx.Url("nothing"), target / "none.dat");
    EXPECT_FALSE(missing.Start());
    EXPECT_EQ(missing.GetState(), HttpWriteFile::kFinished);
    EXPECT_EQ(missing.GetErrorCode(), 404);
}

TEST_F(WriteFile, StatusAndWriteFailuresAreReported)
{
    NginxServer nginx(root.Path());
    HttpWriteFile missing(Session(HttpSession::kAsynchronous), nginx.Url("nothing"), target / "x");
    const Downloaded notFound = RunAsync(missing);
    EXPECT_EQ(notFound.types, std::vector<int32_t>{WriteInfo::kHttpStatus});
    EXPECT_EQ(notFound.last.value, 404);
    EXPECT_EQ(missing.GetErrorCode(), 404);

    // A 1 MiB file size limit fails the 5 MiB download: asynchronously with exactly one
    // kWriteFailed and state kFailed, synchronously with Start returning false and the same state.
    testsupport::FileSizeLimit limit(1024 * 1024);
    HttpWriteFile full(Session(HttpSession::kAsynchronous), nginx.Url("files/game.dat"), target / "full.dat");
    const Downloaded diskFull = RunAsync(full);
    EXPECT_EQ(diskFull.types.back(), WriteInfo::kWriteFailed);
    EXPECT_EQ(std::count(diskFull.types.begin(), diskFull.types.end(), WriteInfo::kWriteFailed), 1);
    EXPECT_EQ(full.GetState(), HttpWriteFile::kFailed);

    HttpWriteFile fullSync(Session(0), nginx.Url("files/game.dat"), target / "full-sync.dat");
    EXPECT_FALSE(fullSync.Start());
    EXPECT_EQ(fullSync.GetState(), HttpWriteFile::kFailed);
}

TEST_F(WriteFile, StartFailsWhenTheFileCannotBeMade)
{
    NginxServer nginx(root.Path());
    // A plain file named blocker stands where a directory is needed, so the target cannot be
    // created: Start fails before any transfer, the writer stays kIdle and reports the cause
    // through StartFailedOnFile.
    target.WriteFile("blocker", "a file where a directory should be");
    HttpWriteFile writer(Session(HttpSession::kAsynchronous), nginx.Url("files/game.dat"), target / "blocker/x.dat");
    EXPECT_FALSE(writer.Start());
    EXPECT_EQ(writer.GetState(), HttpWriteFile::kIdle);
    EXPECT_TRUE(writer.StartFailedOnFile());
}

TEST_F(WriteFile, FailedDownloadsLeaveTheExistingFileAsItWas)
{
    testsupport::FaultServer faults;
    testsupport::FaultServer::Behavior reset{200, content};
    reset.resetAfter = 1000;
    testsupport::FaultServer::Behavior cut{200, content};
    cut.truncateAfter = 1000;
    faults.SetRoute("/reset", reset);
    faults.SetRoute("/cut", cut);
    faults.SetRoute("/gone", {404, "not here"});
    // Three faults in both modes: a reset after 1000 bytes, a body cut after 1000 bytes, and a
    // 404. The existing file is rewritten before each case, and afterwards it must be the only
    // entry in target; path + 1 drops the leading slash for Url.
    for (const int mode : {0, static_cast<int>(HttpSession::kAsynchronous)}) {
        for (const char* path : {"/reset", "/cut", "/gone"}) {
            SCOPED_TRACE(std::string(path) + (mode ? " asynchronous" : " synchronous"));
            const std::string local = target.WriteFile("_version.ver", "1.0.0\n");
            HttpWriteFile writer(Session(mode), faults.Url(path + 1), local);
            if (mode)
                RunAsync(writer);
            else
                EXPECT_FALSE(writer.Start());
            EXPECT_EQ(ReadWholeFile(local), "1.0.0\n");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.Path()),
                                    std::filesystem::directory_iterator()),
                      1)
                << "no temporary file stays";
        }
    }
}

TEST_F(WriteFile, DestroyingAWriterStopsItsDownload)
{
    testsupport::TemporaryDirectory logs;
    const std::string sent = logs / "sent.log";
    // At 50 KiB/s the whole file would take well over a minute; "combined"
    // logs the body bytes sent once the connection is done with the request.
    NginxServer nginx(root.Path(), {nullptr, "limit_rate 50k; access_log " + sent + " combined;"});
    const SharedPtr<HttpSession> session = Session(HttpSession::kAsynchronous);
    auto writer = std::make_unique<HttpWriteFile>(session, nginx.Url("files/game.dat"), target / "game.dat");
    std::promise<void> arriving;
    std::once_flag first;
    writer->SetCallback([&](WriteInfo info) {
        if (info.type == WriteInfo::kData)
            std::call_once(first, [&] { arriving.set_value(); });
        return 0;
    });
    ASSERT_TRUE(writer->Start());
    ASSERT_EQ(arriving.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    writer.reset();
    // Gone with its writer, not a moment later on the transport's threads:
    // a program that exits next leaves nothing half torn down.
    EXPECT_EQ(session->ReferenceCount(), 1);

    std::smatch logged;
    // In a combined log line the status and the body bytes sent follow the quoted request;
    // logged[2] is that byte count. The line appears only once nginx is done with the connection,
    // so it is polled for.
    const std::regex statusAndBytes("\" (\\d{3}) (\\d+) ");
    std::string line;
    ASSERT_TRUE(testsupport::Eventually([&] {
        line = ReadWholeFile(sent);
        return std::regex_search(line, logged, statusAndBytes);
    })) << "the download went on after its writer was gone";
    // Fewer bytes sent than the file holds shows the transfer stopped early rather than running to
    // its end.
    EXPECT_LT(std::stoull(logged[2].str()), content.size()) << line;
    EXPECT_TRUE(std::filesystem::is_empty(target.Path())) << "nothing of the download stays";
}

TEST_F(WriteFile, AnErrorPageLongerThanTheLimitIsReportedByItsStatus)
{
    testsupport::FaultServer faults;
    // 5000 bytes of error page against a 100-byte body limit, once with Content-Length and once
    // without. Both must end in a plain 503 report, not a limit error.
    testsupport::FaultServer::Behavior announced{503, std::string(5000, 'e')};
    testsupport::FaultServer::Behavior chunked = announced;
    chunked.omitContentLength = true;
    faults.SetRoute("/announced", announced);
    faults.SetRoute("/chunked", chunked);
    for (const int mode : {0, static_cast<int>(HttpSession::kAsynchronous)}) {
        for (const char* path : {"/announced", "/chunked"}) {
            SCOPED_TRACE(std::string(path) + (mode ? " asynchronous" : " synchronous"));
            HttpWriteFile writer(Session(mode), faults.Url(path + 1), target / "version.ver");
            writer.SetBodyLimit(100);
            if (mode)
                EXPECT_EQ(RunAsync(writer).types, std::vector<int32_t>{WriteInfo::kHttpStatus});
            else
                EXPECT_FALSE(writer.Start());
            EXPECT_EQ(writer.GetErrorCode(), 503);
        }
    }
}

namespace {

// A resumable download of `content` cut after 3 MiB by a reset connection:
// the two full buffers before the cut stay on the disk with their record.
class KeptPart : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory target;
    std::string content = testsupport::RandomBytes(5 * 1024 * 1024 + 3, 9);
    std::string digest = Mirev::Crypt::MD5::Text(content.data(), content.size());
    testsupport::FaultServer faults;
    // Bytes the record says are on disk after SetUp: 2 MiB.
    uint64_t kept = 0;

    // The size and digest given to SetResumable make the writer keep a part and its record; the
    // body limit equals the full size.
    std::unique_ptr<HttpWriteFile> Writer()
    {
        auto writer = std::make_unique<HttpWriteFile>(Session(HttpSession::kAsynchronous), faults.Url("big"),
                                                      target / "big.dat");
        writer->EnableMD5();
        writer->SetBodyLimit(content.size());
        writer->SetResumable(content.size(), digest);
        return writer;
    }

    // The connection is reset after 3 MiB, with an ETag the record must keep as its validator.
    // Only 2 MiB end up recorded: the bytes received past the last full 2 MiB buffer are not kept.
    void SetUp() override
    {
        testsupport::FaultServer::Behavior reset{200, content};
        reset.resetAfter = 3 * 1024 * 1024;
        reset.extraHeaders = {{"ETag", "\"v1\""}};
        faults.SetRoute("/big", reset);
        auto writer = Writer();
        ASSERT_EQ(RunAsync(*writer).last.type, WriteInfo::kError);
        writer.reset();
        const auto record = PartialRecord::Load(target.Path(), "big.dat");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->validator, "\"v1\"");
        kept = record->bytes;
        ASSERT_EQ(kept, 2u * 1024 * 1024);
        EXPECT_TRUE(ReadWholeFile(target / PartialRecord::PartialName("big.dat")) == content.substr(0, kept));
    }

    // Looks only at the record file; the cases check the part file separately.
    bool PartStays() const { return std::filesystem::exists(target / PartialRecord::RecordName("big.dat")); }
};

}  // namespace

// The next start sends "Range: bytes=2097152-" with "If-Range" carrying the ETag. Progress counts
// the kept 2 MiB, and the result must match the whole file's digest. Afterwards big.dat is the
// only file left.
TEST_F(KeptPart, TheNextStartAsksForTheRestAndVerifiesTheWhole)
{
    testsupport::FaultServer::Behavior ranges{200, content};
    ranges.extraHeaders = {{"ETag", "\"v1\""}};
    faults.SetRoute("/big", ranges);
    auto writer = Writer();
    const Downloaded result = RunAsync(*writer);
    ASSERT_EQ(result.last.type, WriteInfo::kCompleted);
    EXPECT_EQ(result.last.total, static_cast<int64_t>(content.size())) << "progress counts the kept part";
    EXPECT_EQ(writer->ResumedFrom(), kept);
    EXPECT_EQ(writer->GetMD5Text(), digest);
    EXPECT_TRUE(ReadWholeFile(target / "big.dat") == content);
    const auto headers = faults.LastHeaders("/big");
    ASSERT_EQ(headers.count("Range"), 1u);
    EXPECT_EQ(headers.find("Range")->second, "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(headers.find("If-Range")->second, "\"v1\"");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.Path()), std::filesystem::directory_iterator()),
              1)
        << "neither part nor record stays";
}

// A 206 starting at byte 0 instead of at kept, a 206 whose body is the whole file (2 MiB kept plus
// 5 MiB + 3 exceeds the 5 MiB + 3 limit) and a 416 each drop the part and its record; a 503 keeps
// both. The target file is never created.
TEST_F(KeptPart, AnswersThatCannotContinueItDropItOthersKeepIt)
{
    const std::string total = "/" + std::to_string(content.size());
    const std::string rest = content.substr(kept);
    struct Case {
        const char* name;
        testsupport::FaultServer::Behavior answer;
        int32_t type;
        int64_t value;
        bool keeps;
    } cases[] = {
        {"range from elsewhere",
         {206, rest, "application/octet-stream", {{"Content-Range", "bytes 0-" + std::to_string(rest.size() - 1) + total}}},
         WriteInfo::kError, platform::http::kErrorInvalidServerResponse, false},
        {"more than the rest",
         {206, content, "application/octet-stream",
          {{"Content-Range", "bytes " + std::to_string(kept) + "-" + std::to_string(content.size() - 1) + total}}},
         WriteInfo::kError, platform::http::kErrorResponseTooLarge, false},
        {"range not satisfiable", {416, "no"}, WriteInfo::kHttpStatus, 416, false},
        {"server error", {503, "busy"}, WriteInfo::kHttpStatus, 503, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that dropped the part leaves nothing to resume, so the fixture is torn down and
        // built again, which reruns the interrupted download.
        if (!PartStays()) {
            TearDown();
            SetUp();
        }
        faults.SetRoute("/big", c.answer);
        auto writer = Writer();
        const Downloaded result = RunAsync(*writer);
        EXPECT_EQ(result.last.type, c.type);
        EXPECT_EQ(result.last.value, c.value);
        writer.reset();
        EXPECT_EQ(PartStays(), c.keeps);
        EXPECT_EQ(std::filesystem::exists(target / PartialRecord::PartialName("big.dat")), c.keeps);
        EXPECT_FALSE(std::filesystem::exists(target / "big.dat"));
    }
}

TEST(PartialRecordText, ReadsWhatItWritesAndRefusesTheRest)
{
    // Fields are the size (20 MiB), a 32-character digest, an HTTP date as validator and the byte
    // count; Text then Parse must reproduce the same text.
    const PartialRecord record{20u << 20, "0123456789ABCDEF0123456789ABCDEF", "Tue, 01 Dec 2026 10:00:00 GMT", 4096};
    const auto back = PartialRecord::Parse(record.Text());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Text(), record.Text());

    // Refused in turn: empty text, bytes past the size (11 of 10), no digest line, a size that is
    // not a number, negative bytes, and no bytes line.
    for (const char* text : {"", "size 10\ndigest AB\nbytes 11\n", "size 10\nbytes 1\n", "size x\ndigest AB\nbytes 1\n",
                             "size 10\ndigest AB\nbytes -1\n", "size 10\ndigest AB\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PartialRecord::Parse(text).has_value());
    }
    // FileOf maps both the part name and the record name back to the file they belong to, and
    // gives nullopt for any other name.
    EXPECT_EQ(PartialRecord::FileOf("a/b.pat.zarn-partial.rec"), "a/b.pat");
    EXPECT_EQ(PartialRecord::FileOf("a/b.pat.zarn-partial"), "a/b.pat");
    EXPECT_EQ(PartialRecord::FileOf("b.zarn-partial.txt"), std::nullopt);
}

TEST_F(WriteFile, AKilledDownloadResumesFromItsLastRecord)
{
    constexpr uint64_t kMiB = 1024 * 1024;
    // 24 MiB + 7 bytes, so the copy taken at 18 MiB leaves more than 6 MiB still to fetch.
    const std::string large = testsupport::RandomBytes(24 * kMiB + 7, 10);
    const std::string digest = Mirev::Crypt::MD5::Text(large.data(), large.size());
    root.WriteFile("files/large.dat", large);
    NginxServer nginx(root.Path());
    auto make = [&] {
        auto writer = std::make_unique<HttpWriteFile>(Session(HttpSession::kAsynchronous),
                                                      nginx.Url("files/large.dat"), target / "large.dat");
        writer->EnableMD5();
        writer->SetResumable(large.size(), digest);
        return writer;
    };
    const std::string names[] = {PartialRecord::PartialName("large.dat"), PartialRecord::RecordName("large.dat")};
    testsupport::TemporaryDirectory killed;
    std::promise<void> taken;
    std::once_flag once;
    auto first = make();
    first->SetCallback([&](WriteInfo info) {
        // The transfer waits for this callback, so the disk holds what a
        // process killed right now would leave.
        if (info.type == WriteInfo::kBufferWritten && static_cast<uint64_t>(info.total) >= 18 * kMiB)
            std::call_once(once, [&] {
                std::error_code missing;  // checked below
                for (const std::string& name : names)
                    std::filesystem::copy_file(target / name, killed / name, missing);
                taken.set_value();
            });
        return 0;
    });
    ASSERT_TRUE(first->Start());
    ASSERT_EQ(taken.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    first.reset();
    // The files left behind by destroying the first writer are replaced with the copies taken
    // mid-transfer, so the second writer sees only what a kill would have left.
    for (const std::string& name : names) {
        std::filesystem::remove(target / name);
        std::error_code missing;
        std::filesystem::copy_file(killed / name, target / name, missing);
    }
    const auto record = PartialRecord::Load(target.Path(), "large.dat");
    ASSERT_TRUE(record.has_value()) << "a record is written while the download runs";
    // At least 16 MiB: the record may trail the 18 MiB just written by up to one 2 MiB buffer.
    EXPECT_GE(record->bytes, 16 * kMiB);

    auto second = make();
    ASSERT_EQ(RunAsync(*second).last.type, WriteInfo::kCompleted);
    // The second writer resumes exactly where the restored record says, and the joined file must
    // equal the original bytes.
    EXPECT_EQ(second->ResumedFrom(), record->bytes);
    EXPECT_TRUE(ReadWholeFile(target / "large.dat") == large);
}
