/*
 * Exercises single and split HTTP patch transfers against a local nginx server and a scripted
 * FaultServer, checking the state, result code, bytes written and file left on disk. Each test
 * serves files from the fixture's root directory and downloads them into its base directory
 * through a Connected session. The tests cover digest checks, range assembly, size limits per
 * entry and per segment, cancellation, and the mapping of network and file errors to codes. A
 * final test checks the version-file probe.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/Crypt/MD5.h"
#include "patch/HttpAck.h"
#include "patch/PatchHttpDownload.h"
#include "patch/PatchHttpDownloadParallel.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;

namespace {

// Builds a patch entry from a name, an optional digest and a size; the tests pass an empty digest
// when no digest check is wanted and a size of 0 when the entry is not held to a size.
PatchEntry Entry(const std::string& name, const std::string& hash = {}, int32_t size = 0)
{
    PatchEntry entry;
    std::strcpy(entry.name, name.c_str());
    std::strcpy(entry.hash, hash.c_str());
    entry.size = size;
    entry.source = 'p';
    return entry;
}

// Opens the session before connecting, since the connect call takes the session; transfers then
// share this one connection.
struct Connected {
    explicit Connected(const std::string& url)
    {
        session.Open();
        connect.Connect(session, url);
    }
    HttpSession session;
    HttpConnect connect;
};

// Gives every test a fresh source tree (root) and destination tree (base); SetUp writes 3 MiB of
// random bytes, from seed 31, as the served patch file before each test.
class Transfer : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root, base;
    std::string content = testsupport::RandomBytes(3 << 20, 31);
    void SetUp() override { root.WriteFile("files/game.bin.pat", content); }
};

}  // namespace

TEST_F(Transfer, DownloadsHashesAndJudgesTheDigest)
{
    NginxServer nginx(root.Path());
    Connected net(nginx.BaseUrl());
    // The digest text from MD5::Text is also lowercased so the cases can check that a digest in
    // either case is accepted.
    const std::string md5 = Mirev::Crypt::MD5::Text(content.data(), content.size());
    std::string lower = md5;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const struct {
        std::string name, hash;
        int32_t state, code;
    } cases[] = {
        {"files/game.bin.pat", md5, PatchHttpDownload::kSucceeded, kTransferSucceeded},
        {"files/game.bin.pat", "", PatchHttpDownload::kSucceeded, kTransferSucceeded},
        {"files/game.bin.pat", lower, PatchHttpDownload::kSucceeded, kTransferSucceeded},
        {"files/none.bin.pat", md5, PatchHttpDownload::kFailed, 404},
    };
    // Each case reuses the same connection; the missing file must end as failed with the server's
    // 404 and not as a transfer error code.
    for (const auto& c : cases) {
        PatchHttpDownload transfer(net.connect, Entry(c.name, c.hash), true);
        transfer.StartToFile(base.Path(), nginx.BaseUrl());
        transfer.Wait();
        EXPECT_EQ(transfer.GetState(), c.state) << c.name << " " << c.hash;
        EXPECT_EQ(transfer.GetCode(), c.code) << c.name << " " << c.hash;
    }
    // After the 404 case, the earlier successful download must still be intact and byte-identical
    // to the served content.
    EXPECT_TRUE(ReadWholeFile(base / "files/game.bin.pat") == content);
}

TEST_F(Transfer, SplitTransferAsksForTheRangesAndAssemblesTheFile)
{
    FaultServer server;
    const std::string ten = "0123456789";
    server.SetRoute("/ten.pat", {200, ten});
    Connected net(server.BaseUrl());
    // Splits a 10-byte entry into 4 segments, so the server must see exactly 4 requests.
    PatchHttpDownloadParallel split(Entry("ten.pat", "", 10), net.connect, 4, true);
    split.Start(base.Path(), server.BaseUrl());
    split.Wait();
    EXPECT_EQ(split.GetState(), PatchHttpDownload::kSucceeded);
    EXPECT_EQ(split.BytesWritten(), 10u);
    EXPECT_EQ(split.ContiguousBytes(), 10u) << "every range is in, so all of the file can be verified";
    split.Finish();
    EXPECT_EQ(ReadWholeFile(base / "ten.pat"), ten) << "ranges 0-1, 2-3, 4-5 and 6-9";
    EXPECT_EQ(server.RequestCount("/ten.pat"), 4u);

    // A server that ignores ranges must not let segments overwrite each other.
    FaultServer::Behavior noRanges{200, ten};
    // With ranges turned off, every segment gets a plain 200 with the whole body, and the transfer
    // must fail with that status instead of writing.
    noRanges.ranges = false;
    server.SetRoute("/plain.pat", noRanges);
    PatchHttpDownloadParallel plain(Entry("plain.pat", "", 10), net.connect, 4, true);
    plain.Start(base.Path(), server.BaseUrl());
    plain.Wait();
    EXPECT_EQ(plain.GetState(), PatchHttpDownload::kFailed);
    EXPECT_EQ(plain.GetCode(), 200);
    EXPECT_EQ(plain.ContiguousBytes(), 0u) << "no segment wrote, so nothing may be verified";
}

TEST_F(Transfer, AnEntryIsHeldToItsSizeWithOrWithoutADigest)
{
    FaultServer server;
    const std::string exact = content.substr(0, 5725);
    // The 50,000,000-byte body is far above the 5725-byte entry size, so every huge case must stop
    // at the limit whether it is chunked or not and whether or not it has a digest.
    const std::string huge = testsupport::RandomBytes(50'000'000, 32);
    const std::string md5 = Mirev::Crypt::MD5::Text(exact.data(), exact.size());
    const struct {
        std::string body;
        bool chunked;
        std::string hash;
        int32_t code;
    } cases[] = {
        {huge, false, md5, kResponseTooLarge},
        {huge, false, "", kResponseTooLarge},
        {huge, true, md5, kResponseTooLarge},
        {huge, true, "", kResponseTooLarge},
        {exact.substr(0, 5000), true, "", kDigestMismatch},
        {exact, true, "", kTransferSucceeded},
        {exact, false, md5, kTransferSucceeded},
    };
    for (const auto& c : cases) {
        FaultServer::Behavior answer{200, c.body};
        answer.omitContentLength = c.chunked;
        server.SetRoute("/entry.pat", answer);
        Connected net(server.BaseUrl());
        PatchHttpDownload transfer(net.connect, Entry("entry.pat", c.hash, 5725), true);
        // Holding to the entry size is switched on before starting; in every case neither the
        // written count nor the file may exceed 5725 bytes.
        transfer.HoldToEntrySize();
        transfer.StartToFile(base.Path(), server.BaseUrl());
        transfer.Wait();
        const std::string what = std::to_string(c.body.size()) + (c.chunked ? " chunked " : " ") + c.hash;
        EXPECT_EQ(transfer.GetCode(), c.code) << what;
        EXPECT_LE(transfer.BytesWritten(), 5725u) << what;
        EXPECT_LE(std::filesystem::file_size(base / "entry.pat"), 5725u) << what;
    }
}

TEST_F(Transfer, ASegmentIsHeldToItsRange)
{
    // A server that answers every range with 206 and the whole file.
    FaultServer server;
    Connected net(server.BaseUrl());
    // Runs once with Content-Length and once without, because an over-long segment must be caught
    // either way.
    for (const bool chunked : {false, true}) {
        FaultServer::Behavior whole{206, content};
        whole.omitContentLength = chunked;
        server.SetRoute("/whole.pat", whole);
        PatchHttpDownloadParallel split(Entry("whole.pat", "", static_cast<int32_t>(content.size())), net.connect, 4,
                                        true);
        split.Start(base.Path(), server.BaseUrl());
        split.Wait();
        EXPECT_EQ(split.GetState(), PatchHttpDownload::kFailed) << chunked;
        EXPECT_EQ(split.GetCode(), kResponseTooLarge) << chunked;
        EXPECT_LE(split.BytesWritten(), content.size()) << chunked;
        split.Finish();
        // The file keeps the entry's full size, which shows that no segment wrote beyond its
        // range.
        EXPECT_EQ(std::filesystem::file_size(base / "whole.pat"), content.size()) << "no segment wrote past its range";
    }
}

TEST_F(Transfer, CancelEndsARunningTransferAsCancelled)
{
    // Rate-limiting to 300k per second stretches the 3 MiB download to about ten seconds, so each
    // cancel, after 0, 50 or 300 ms, lands while the transfer is still running.
    NginxServer nginx(root.Path(), {nullptr, "limit_rate 300k;"});
    Connected net(nginx.BaseUrl());
    for (int delayMs : {0, 50, 300}) {
        PatchHttpDownload transfer(net.connect, Entry("files/game.bin.pat"), true);
        transfer.StartToFile(base.Path(), nginx.BaseUrl());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        transfer.Cancel();
        transfer.Wait();
        EXPECT_EQ(transfer.GetState(), PatchHttpDownload::kCancelled) << delayMs;
        EXPECT_EQ(transfer.GetCode(), kTransferCancelled) << delayMs;
    }
}

TEST_F(Transfer, ErrorsAndTimeoutsMapToTheirCodes)
{
    FaultServer server;
    FaultServer::Behavior stall{200, content};
    stall.stallMidBodyMs = 5000;
    server.SetRoute("/stall.pat", stall);
    FaultServer::Behavior reset{200, content};
    reset.resetAfter = 1000;
    server.SetRoute("/reset.pat", reset);

    const struct {
        std::string base, name;
        int32_t code;
    } cases[] = {
        {server.BaseUrl(), "stall.pat", 39},
        {server.BaseUrl(), "reset.pat", 28},
        {"http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/", "x.pat", 26},
        {"http://no-such-host.invalid/", "x.pat", 34},
    };
    for (const auto& c : cases) {
        Connected net(c.base);
        PatchHttpDownload transfer(net.connect, Entry(c.name), true);
        // The 500 ms timeout is well below the 5000 ms mid-body stall, so the stall case ends
        // through the timeout.
        transfer.SetTimeout(500);
        transfer.StartToFile(base.Path(), c.base);
        transfer.Wait();
        EXPECT_EQ(transfer.GetState(), PatchHttpDownload::kFailed) << c.name;
        EXPECT_EQ(transfer.GetCode(), c.code) << c.base << c.name;
    }

    // An HttpConnect that was never connected gives kNoConnection straight from StartToFile, with
    // no Wait needed.
    HttpConnect unconnected;
    PatchHttpDownload noConnection(unconnected, Entry("x.pat"), true);
    noConnection.StartToFile(base.Path(), server.BaseUrl());
    EXPECT_EQ(noConnection.GetCode(), kNoConnection);

    Connected net(server.BaseUrl());
    // A plain file named "blocked" takes the place of the directory that "blocked/x.pat" needs, so
    // the download cannot create its file.
    base.WriteFile("blocked", "a file where a directory is needed");
    PatchHttpDownload unwritable(net.connect, Entry("blocked/x.pat"), true);
    unwritable.StartToFile(base.Path(), server.BaseUrl());
    EXPECT_EQ(unwritable.GetCode(), kFileNotWritten);
}

TEST_F(Transfer, ProbeNeedsACompleteVersionFile)
{
    root.WriteFile("ok/version.ver", "12345\n");
    // A 3 MiB version file must be rejected; the probe accepts only a short, complete version
    // file.
    root.WriteFile("huge/version.ver", content);
    NginxServer nginx(root.Path());
    EXPECT_TRUE(HttpAck::Check(nginx.Url("ok/")));
    EXPECT_FALSE(HttpAck::Check(nginx.Url("missing/")));
    EXPECT_FALSE(HttpAck::Check(nginx.Url("huge/"))) << "megabytes are not a version file";
    EXPECT_FALSE(HttpAck::Check("http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/"));
}
