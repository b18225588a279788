/*
 * Drives HttpAccess against a local nginx and a scripted fault server and checks the order and
 * content of the notifications each request delivers. Recorder collects every AccessInfo from the
 * transport's threads under a mutex and releases Wait once a final notification arrives. Fetch
 * builds an asynchronous session and access, starts a GET and returns what Recorder saw. The tests
 * cover status-only answers, buffer splitting, POST truncation, connection reuse, detaching the
 * callback, teardown after Abort, the synchronous mode, and the error numbers for timeouts,
 * resets, refused connections, unresolvable names and TLS failures.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "http/HttpAccess.h"
#include "http/HttpSession.h"
#include "platform/HttpErrors.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/Eventually.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

using namespace Mirev::Http;
using Mirev::SmartPointer::SharedPtr;
using testsupport::FaultServer;
using testsupport::NginxServer;

namespace {

// Every notification of one request, collected until the final one.
class Recorder {
public:
    struct Seen {
        int32_t type;
        int64_t size, total, value;
        std::string data;
    };

    // The callback captures this, so the Recorder must outlive the request. Bytes are copied only
    // for buffer-full and completion notifications that carry data. A type at or above kCompleted
    // fulfils the promise, and since a promise can be satisfied only once, a second final
    // notification would make set_value throw.
    HttpAccess::Callback Callback()
    {
        return [this](AccessInfo info) {
            std::lock_guard guard(lock_);
            Seen seen{info.type, info.size, info.total, info.value, {}};
            if ((info.type == AccessInfo::kBufferFull || info.type == AccessInfo::kCompleted) && info.size > 0)
                seen.data.assign(static_cast<const char*>(info.data), static_cast<size_t>(info.size));
            seen_.push_back(seen);
            if (info.type >= AccessInfo::kCompleted)
                final_.set_value();
            return 0;
        };
    }

    // Callable once per Recorder, because get_future may be taken only once; a 30-second timeout
    // is recorded as a test failure instead of hanging.
    std::vector<Seen> Wait()
    {
        EXPECT_EQ(final_.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // anything late would show
        std::lock_guard guard(lock_);
        return seen_;
    }

    static int Count(const std::vector<Seen>& seen, int32_t type)
    {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [type](const Seen& s) { return s.type == type; }));
    }

private:
    std::mutex lock_;
    std::vector<Seen> seen_;
    std::promise<void> final_;
};

SharedPtr<HttpAccess> NewAccess(int mode, const std::string& url, uint32_t buffer)
{
    SharedPtr<HttpSession> session(new HttpSession(mode, true));
    return SharedPtr<HttpAccess>(new HttpAccess(session, url, buffer));
}

// Buffer size decides how the body is split into kBufferFull notifications; configure runs after
// the callback is set and before Get, which is how the fault test applies its timeouts.
std::vector<Recorder::Seen> Fetch(const std::string& url, uint32_t buffer = 8192,
                                  const std::function<void(HttpAccess&)>& configure = {})
{
    auto access = NewAccess(HttpSession::kAsynchronous, url, buffer);
    Recorder recorder;
    access->SetCallback(recorder.Callback());
    if (configure)
        configure(*access);
    EXPECT_TRUE(access->Get());
    access.Reset();  // the running request keeps it alive
    return recorder.Wait();
}

class Access : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root;
};

}  // namespace

TEST_F(Access, NotFoundGivesOneStatusRecordAndNoData)
{
    NginxServer nginx(root.Path());
    const auto seen = Fetch(nginx.Url("missing.txt"));
    // A 404 yields only the status notification, with no data or completion after it.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, AccessInfo::kHttpStatus);
    EXPECT_EQ(seen[0].value, 404);
}

TEST_F(Access, SmallBodyGivesReadsThenOneCompletion)
{
    root.WriteFile("small.txt", "just a few bytes");
    NginxServer nginx(root.Path());
    const auto seen = Fetch(nginx.Url("small.txt"));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(Recorder::Count(seen, AccessInfo::kBufferFull), 0);
    EXPECT_EQ(Recorder::Count(seen, AccessInfo::kCompleted), 1);
    EXPECT_EQ(seen.back().type, AccessInfo::kCompleted);
    // 16 bytes fit one 8192-byte buffer, so no buffer-full notification appears and the completion
    // itself carries the whole body.
    EXPECT_EQ(seen.back().size, 16);
    EXPECT_EQ(seen.back().value, 16) << "content length";
    EXPECT_EQ(seen.back().data, "just a few bytes");
}

TEST_F(Access, BodyOfTwiceTheBufferGivesTwoFullBuffersAndAnEmptyCompletion)
{
    const std::string content = testsupport::RandomBytes(2 * 8192, 2);
    root.WriteFile("double.bin", content);
    NginxServer nginx(root.Path());
    const auto seen = Fetch(nginx.Url("double.bin"));
    // 16384 bytes fill exactly two 8192-byte buffers, leaving a completion of size 0 and total
    // 16384; joining every copied chunk rebuilds the file.
    EXPECT_EQ(Recorder::Count(seen, AccessInfo::kBufferFull), 2);
    ASSERT_EQ(seen.back().type, AccessInfo::kCompleted);
    EXPECT_EQ(seen.back().size, 0);
    EXPECT_EQ(seen.back().total, 16384);
    std::string assembled;
    for (const auto& s : seen)
        assembled += s.data;
    EXPECT_TRUE(assembled == content);
}

TEST_F(Access, PostSendsAtMost1024BytesWithTheHeadersGiven)
{
    FaultServer server;
    server.SetRoute("/auth", {200, "{}"});
    std::string text(3000, 'x');
    // The marker sits at index 1023, the last byte kept if the body is cut to 1024, so a 1024-byte
    // body ending in y shows the first 1024 bytes were sent.
    text[1023] = 'y';

    auto access = NewAccess(HttpSession::kAsynchronous, server.Url("auth"), 8192);
    Recorder recorder;
    access->SetCallback(recorder.Callback());
    access->SetHeaders("Content-Type: application/json; charset=utf-8");
    ASSERT_TRUE(access->Post(text));
    recorder.Wait();
    const std::string body = server.LastBody("/auth");
    EXPECT_EQ(body.size(), 1024u);
    EXPECT_EQ(body.back(), 'y');
    const auto headers = server.LastHeaders("/auth");
    ASSERT_EQ(headers.count("Content-Type"), 1u);
    EXPECT_EQ(headers.find("Content-Type")->second, "application/json; charset=utf-8");
    EXPECT_EQ(server.LastRequest("/auth")->method, "POST");
}

TEST_F(Access, OneConnectionWhileTheHostStaysTheSame)
{
    root.WriteFile("a.txt", "a");
    NginxServer nginx(root.Path());
    auto access = NewAccess(HttpSession::kAsynchronous, nginx.Url("a.txt"), 8192);
    for (const std::string host : {"127.0.0.1", "127.0.0.1", "localhost"}) {
        Recorder recorder;
        access->SetCallback(recorder.Callback());
        access->SetUrl("http://" + host + ":" + std::to_string(nginx.Port()) + "/a.txt");
        ASSERT_TRUE(access->Get());
        EXPECT_EQ(recorder.Wait().back().type, AccessInfo::kCompleted);
    }
    EXPECT_EQ(nginx.RequestCount("/a.txt"), 3u);
    EXPECT_EQ(nginx.AcceptedConnections(), 2u);
}

TEST_F(Access, EmptyCallbackStopsEveryLaterNotification)
{
    root.WriteFile("big.bin", testsupport::RandomBytes(4 << 20, 3));
    // At about 2 MB per second the 4 MiB file takes roughly two seconds, so the transfer is still
    // running when the callback is cleared and through most of the 2.5-second wait.
    NginxServer nginx(root.Path(), {nullptr, "limit_rate 2m;"});
    auto access = NewAccess(HttpSession::kAsynchronous, nginx.Url("big.bin"), 65536);
    std::atomic<int> calls{0};
    std::atomic<bool> detached{false};
    std::atomic<int> afterDetach{0};
    access->SetCallback([&](AccessInfo) {
        ++calls;
        if (detached)
            ++afterDetach;
        return 0;
    });
    ASSERT_TRUE(access->Get());
    while (calls < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    access->SetCallback({});
    // The flag is raised only after clearing, so any count can come only from the cleared callback
    // running later.
    detached = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(afterDetach.load(), 0);
}

// A program that aborts a download and exits at once must not leave the
// request half torn down on the transport's threads (the sanitizer reports
// it as a leak): once the wait returns, the owner's release is the last one.
TEST_F(Access, AnAbortedRequestIsLetGoBeforeTheWaitReturns)
{
    root.WriteFile("big.bin", testsupport::RandomBytes(4 << 20, 4));
    // The 1 MB per second limit keeps the 4 MiB transfer in progress when Abort is called in each
    // of the 20 rounds.
    NginxServer nginx(root.Path(), {nullptr, "limit_rate 1m;"});
    for (int round = 0; round < 20; ++round) {
        SharedPtr<HttpSession> session(new HttpSession(HttpSession::kAsynchronous, true));
        SharedPtr<HttpAccess> access(new HttpAccess(session, nginx.Url("big.bin"), 65536));
        std::atomic<int> reads{0};
        access->SetCallback([&](AccessInfo) {
            ++reads;
            return 0;
        });
        ASSERT_TRUE(access->Get());
        ASSERT_TRUE(testsupport::Eventually([&] { return reads > 0; }));
        access->SetCallback({});
        access->Abort();
        EXPECT_TRUE(access->WaitUntilClosed(std::chrono::seconds(10)));
        access.Reset();
        // Nothing but this test holds the session any more.
        EXPECT_EQ(session->ReferenceCount(), 1) << "round " << round;
    }
}

TEST_F(Access, SynchronousSessionAnswersBeforeReturning)
{
    root.WriteFile("sync.txt", "synchronous body");
    NginxServer nginx(root.Path());
    // Mode 0 is the synchronous session, so Get has finished the exchange and status, length,
    // headers and body can be queried at once.
    auto access = NewAccess(0, nginx.Url("sync.txt"), 8192);
    ASSERT_TRUE(access->Get());
    int status = 0;
    uint64_t length = 0, available = 0, read = 0;
    ASSERT_TRUE(access->GetStatusCode(&status));
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(access->GetContentLength(&length));
    EXPECT_EQ(length, 16u);
    std::string headers;
    ASSERT_TRUE(access->GetRawHeaders(&headers));
    EXPECT_NE(headers.find("Content-Length: 16"), std::string::npos);
    ASSERT_TRUE(access->QueryDataAvailable(&available));
    std::string body(available, '\0');
    ASSERT_TRUE(access->ReadData(body.data(), available, &read));
    EXPECT_EQ(body.substr(0, read), "synchronous body");

    // FreePort supplies a port nothing listens on, so the connection is refused and the last
    // record holds kErrorCannotConnect.
    auto refused = NewAccess(0, "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/", 8192);
    EXPECT_FALSE(refused->Get());
    EXPECT_EQ(refused->LastRecord().type, AccessInfo::kError);
    EXPECT_EQ(refused->LastRecord().value, platform::http::kErrorCannotConnect);
    // An empty or malformed URL fails in Get itself.
    EXPECT_FALSE(NewAccess(0, "", 8192)->Get());
    EXPECT_FALSE(NewAccess(0, "not a url", 8192)->Get());
}

TEST_F(Access, FaultsEndInOneErrorRecordWithTheWinHttpNumber)
{
    FaultServer server;
    const std::string body = testsupport::RandomBytes(200000, 4);
    // Both stalls last 5000 ms, longer than the timeouts set below, while the reset and truncated
    // routes cut the 200000-byte answer short through resetAfter and truncateAfter.
    FaultServer::Behavior stall{200, body};
    stall.stallBeforeHeadersMs = 5000;
    FaultServer::Behavior stallMid{200, body};
    stallMid.stallMidBodyMs = 5000;
    FaultServer::Behavior reset{200, body};
    reset.resetAfter = 1000;
    FaultServer::Behavior truncated{200, body};
    truncated.truncateAfter = 1000;
    server.SetRoute("/stall", stall);
    server.SetRoute("/stall-mid", stallMid);
    server.SetRoute("/reset", reset);
    server.SetRoute("/truncated", truncated);

    testsupport::TestCertificateAuthority authority;
    NginxServer tls(root.Path(), {&authority, {}});
    testsupport::ScopedEnvironment environment;
    // With ZARN_CA_FILE unset, the TLS server's certificate from the test authority ends in
    // kErrorSecureFailure.
    environment.Unset("ZARN_CA_FILE");

    const struct {
        std::string url;
        int64_t error;
    } cases[] = {
        {server.Url("stall"), platform::http::kErrorTimeout},
        {server.Url("stall-mid"), platform::http::kErrorTimeout},
        {server.Url("reset"), platform::http::kErrorConnectionError},
        {server.Url("truncated"), platform::http::kErrorConnectionError},
        {"http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/", platform::http::kErrorCannotConnect},
        {"http://no-such-host.invalid/", platform::http::kErrorNameNotResolved},
        {tls.Url("x"), platform::http::kErrorSecureFailure},
    };
    for (const auto& c : cases) {
        const auto seen = Fetch(c.url, 8192, [](HttpAccess& access) { access.SetTimeouts(2000, 2000, 500, 500); });
        ASSERT_FALSE(seen.empty()) << c.url;
        EXPECT_EQ(seen.back().type, AccessInfo::kError) << c.url;
        EXPECT_EQ(seen.back().value, c.error) << c.url;
        // Each fault must end in exactly one error notification, and it must be the last one seen.
        EXPECT_EQ(Recorder::Count(seen, AccessInfo::kError), 1) << c.url;
    }
}
