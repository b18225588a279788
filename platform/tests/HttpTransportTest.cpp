/*
 * Tests the HTTP transport, whose Session, Connection and Request report progress as notifications
 * and failures as WinHttp error numbers, against local nginx, a FaultServer with scripted
 * misbehaviour and tinyproxy. RunExchange drives one asynchronous request as callers do: each
 * notification starts the next step, a zero-byte data notice or an error closes the request, and
 * the call waits for the single HandleClosing. The tests check event order, connection reuse per
 * session and host, body limits and time-outs, that a POST is not redirected, certificate trust
 * through ZARN_CA_FILE, proxies from the environment and one receive rate limit for the whole
 * process.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/HttpErrors.h"
#include "platform/HttpTransport.h"
#include "support/ChildProcess.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

using namespace platform::http;
using testsupport::NginxServer;

namespace {

// Runs one asynchronous exchange the way the libraries do: each notification
// takes the next step, reads use a buffer of `readSize` bytes, and the request
// is closed at the end of the body or on an error.
struct Exchange {
    // Every notification in arrival order.
    std::vector<Event> events;
    std::string body;
    int status = 0;
    int error = 0;
    // Set when a ReadComplete reports more bytes than the last ReadData asked for.
    bool readTooMuch = false;
    int closings = 0;
    // Set by any notification arriving after the first HandleClosing.
    bool eventAfterClosing = false;
};

// What a bounded exchange sets beyond the defaults.
struct Bounds {
    Timeouts timeouts{};
    // Left empty, SetBodyLimit is never called.
    std::optional<uint64_t> bodyLimit{};
    std::string method = "GET";
};

Exchange RunExchange(const Session& session, bool secure, uint16_t port, const std::string& path,
             const std::string& headers = {}, uint64_t readSize = 4096, const Bounds& bounds = {},
             const std::string& host = "127.0.0.1")
{
    // Connection, request and the locals the callback captures by reference live until this
    // function returns, so the wait below must see HandleClosing first.
    Connection connection(session, secure, host, port);
    Request request(connection, bounds.method, path);
    Exchange result;
    std::vector<char> buffer(readSize);
    // Size of the last ReadData, compared against the byte count of its ReadComplete.
    uint64_t asked = 0;
    std::promise<void> closed;
    // Notifications may come on another thread; the lock guards result and is taken again before
    // the result is copied out.
    std::mutex lock;
    request.SetTimeouts(bounds.timeouts);
    if (bounds.bodyLimit)
        request.SetBodyLimit(*bounds.bodyLimit);
    request.AddHeaders(headers);
    request.SetCallback([&](const Notification& n) {
        std::lock_guard guard(lock);
        if (result.closings > 0)
            result.eventAfterClosing = true;
        result.events.push_back(n.event);
        switch (n.event) {
        case Event::SendRequestComplete:
            request.ReceiveResponse();
            break;
        case Event::HeadersAvailable:
            result.status = request.StatusCode();
            request.QueryDataAvailable();
            break;
        case Event::DataAvailable:
            // Zero bytes available marks the end of the body.
            if (n.bytes == 0) {
                request.Close();
            } else {
                // Never asks for more than the buffer holds, however much is offered.
                asked = std::min<uint64_t>(n.bytes, buffer.size());
                request.ReadData(buffer.data(), asked);
            }
            break;
        case Event::ReadComplete:
            result.readTooMuch |= n.bytes > asked;
            result.body.append(buffer.data(), n.bytes);
            request.QueryDataAvailable();
            break;
        case Event::RequestError:
            result.error = n.error;
            request.Close();
            break;
        case Event::HandleClosing:
            // Only the first closing sets the promise; a second set_value would throw
            // std::future_error.
            if (++result.closings == 1)
                closed.set_value();
            break;
        }
    });
    // A POST carries "secret=1", which the redirect test looks for on the server.
    EXPECT_TRUE(request.Send(bounds.method == "POST" ? "secret=1" : ""));
    // Waits at most 30 s; on time-out the test fails but the result is still returned.
    EXPECT_EQ(closed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::lock_guard guard(lock);
    return result;
}

class Transport : public ::testing::Test {
protected:
    testsupport::TemporaryDirectory root;
    // A little over 3 MiB, so the body spans many reads of any buffer size used here.
    std::string content = testsupport::RandomBytes(3 * 1024 * 1024 + 17, 21);
    void SetUp() override { root.WriteFile("data/big.bin", content); }
};

}  // namespace

TEST_F(Transport, AsynchronousGetDeliversTheBodyInOrderAndClosesOnce)
{
    NginxServer nginx(root.Path());
    Session session(Session::Mode::Asynchronous, false);
    // A 10000-byte buffer does not divide the body, so the last read is a partial one.
    const Exchange result = RunExchange(session, false, nginx.Port(), "/data/big.bin", {}, 10000);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(result.body == content);
    EXPECT_FALSE(result.readTooMuch) << "a read never exceeds the caller's buffer";
    EXPECT_EQ(result.closings, 1);
    EXPECT_FALSE(result.eventAfterClosing);
    // At least send, headers, one data notice and closing.
    ASSERT_GE(result.events.size(), 4u);
    EXPECT_EQ(result.events[0], Event::SendRequestComplete);
    EXPECT_EQ(result.events[1], Event::HeadersAvailable);
    EXPECT_EQ(result.events.back(), Event::HandleClosing);
}

TEST_F(Transport, RangesStatusesAndHeaders)
{
    NginxServer nginx(root.Path());
    Session session(Session::Mode::Asynchronous, false);

    // The range 10-19 is inclusive, so 10 bytes come back with status 206.
    const Exchange range = RunExchange(session, false, nginx.Port(), "/data/big.bin", "Range: bytes=10-19");
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, content.substr(10, 10));

    const Exchange missing = RunExchange(session, false, nginx.Port(), "/nothing-here");
    EXPECT_EQ(missing.status, 404);
    // A 404 is a status for the caller, not a transport error.
    EXPECT_EQ(missing.error, 0);
}

TEST_F(Transport, SynchronousSessionBlocksOnEachStep)
{
    NginxServer nginx(root.Path());
    Session session(Session::Mode::Synchronous, false);
    Connection connection(session, false, "127.0.0.1", nginx.Port());
    Request request(connection, "GET", "/data/big.bin");
    // In synchronous mode each call blocks until its step is done and returns the result through
    // its out-parameters.
    ASSERT_TRUE(request.Send());
    ASSERT_TRUE(request.ReceiveResponse());
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_EQ(request.ContentLength(), content.size());
    const std::string headers = request.RawHeaders();
    // rfind at position 0 is a prefix test: the raw headers start with the status line.
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    EXPECT_NE(headers.find("\r\n"), std::string::npos);

    std::string body;
    std::vector<char> buffer(65536);
    for (;;) {
        uint64_t available = 0, read = 0;
        ASSERT_TRUE(request.QueryDataAvailable(&available));
        // Zero available ends the body, as in RunExchange.
        if (available == 0)
            break;
        ASSERT_TRUE(request.ReadData(buffer.data(), std::min<uint64_t>(available, buffer.size()), &read));
        body.append(buffer.data(), read);
    }
    EXPECT_TRUE(body == content);

    // FreePort gives a port with nothing listening, so the connection is refused.
    Connection refused(session, false, "127.0.0.1", testsupport::FreePort());
    Request failing(refused, "GET", "/");
    // The failure may come from either step; both report kErrorCannotConnect.
    EXPECT_FALSE(failing.Send() && failing.ReceiveResponse());
    EXPECT_EQ(platform::LastError(), kErrorCannotConnect);
}

TEST_F(Transport, ConnectionsAreReusedPerSessionAndServer)
{
    NginxServer nginx(root.Path());
    root.WriteFile("a.txt", "a");
    Session session(Session::Mode::Asynchronous, false);
    RunExchange(session, false, nginx.Port(), "/a.txt");
    RunExchange(session, false, nginx.Port(), "/a.txt");
    // The second exchange on the same session reuses the first connection, so nginx accepts only
    // one.
    EXPECT_EQ(nginx.AcceptedConnections(), 1u);

    Session other(Session::Mode::Asynchronous, false);
    RunExchange(other, false, nginx.Port(), "/a.txt");
    EXPECT_EQ(nginx.AcceptedConnections(), 2u) << "sessions do not share connections";
    RunExchange(session, false, nginx.Port(), "/a.txt", {}, 4096, {}, "localhost");
    // Same address and port, but "localhost" is another host name and gets its own connection.
    EXPECT_EQ(nginx.AcceptedConnections(), 3u) << "another host name is another server";
}

TEST_F(Transport, NetworkFailuresCarryWinHttpNumbers)
{
    Session session(Session::Mode::Asynchronous, false);
    const struct {
        const char* name;
        std::string host;
        uint16_t port;
        int error;
    } cases[] = {
        {"connection refused", "127.0.0.1", testsupport::FreePort(), kErrorCannotConnect},
        {"unknown host", "no-such-host.invalid", 80, kErrorNameNotResolved},
    };
    for (const auto& c : cases) {
        const Exchange result = RunExchange(session, false, c.port, "/", {}, 4096, {}, c.host);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.closings, 1) << c.name;
        // The error is the first notification, before any SendRequestComplete.
        EXPECT_EQ(result.events.front(), Event::RequestError) << c.name;
    }
}

// A server that sends too much, drips or never ends cannot hold a transfer,
// and "no time-out" really means none.
TEST_F(Transport, BoundsEndMisbehavingTransfers)
{
    using testsupport::FaultServer;
    FaultServer server;
    // 20 MiB, far beyond the 10-byte limits below.
    const std::string huge(20u << 20, 'x');
    server.SetRoute("/announced", FaultServer::Behavior{.body = huge});
    // Without Content-Length the limit can only be enforced while the body arrives.
    server.SetRoute("/chunked", FaultServer::Behavior{.body = huge, .omitContentLength = true});
    server.SetRoute("/drip", FaultServer::Behavior{.body = std::string(400, 'd'), .dripEveryMs = 200});
    server.SetRoute("/slow-start", FaultServer::Behavior{.body = "late", .stallBeforeHeadersMs = 1500});
    server.SetRoute("/exact", FaultServer::Behavior{.body = "0123456789"});
    Session session(Session::Mode::Asynchronous, false);

    const Timeouts none{0, 0, 0, 0, 0};
    // The drip sends data every 200 ms and still times out under these 1000 ms limits, so that
    // trickle does not reset them.
    const Timeouts progress{5000, 5000, 1000, 1000, 0};
    // An overall deadline of 800 ms, shorter than the 1500 ms the server stalls before its
    // headers.
    const Timeouts overall{5000, 5000, 0, 0, 800};
    const struct {
        const char* name;
        const char* path;
        Bounds bounds;
        int error;
        std::string body;
    } cases[] = {
        {"announced body over the limit", "/announced", {.bodyLimit = 10}, kErrorResponseTooLarge, ""},
        {"chunked body over the limit", "/chunked", {.bodyLimit = 10}, kErrorResponseTooLarge, ""},
        {"body of exactly the limit", "/exact", {.bodyLimit = 10}, 0, "0123456789"},
        {"a byte now and then is no progress", "/drip", {.timeouts = progress}, kErrorTimeout, ""},
        {"the overall deadline ends a slow answer", "/slow-start", {.timeouts = overall}, kErrorTimeout, ""},
        {"time-outs of 0 wait as long as it takes", "/slow-start", {.timeouts = none}, 0, "late"},
    };
    for (const auto& c : cases) {
        const Exchange result = RunExchange(session, false, server.Port(), c.path, {}, 4096, c.bounds);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.closings, 1) << c.name;
        if (c.error == 0)
            EXPECT_EQ(result.body, c.body) << c.name;
        else
            EXPECT_LE(result.body.size(), 10u) << c.name << ": nothing beyond the limit reaches the reader";
    }
}

// A redirected POST would carry its body (a password) to another server.
TEST_F(Transport, PostDoesNotFollowRedirects)
{
    using testsupport::FaultServer;
    FaultServer server;
    FaultServer elsewhere;
    server.SetRoute("/auth", FaultServer::Behavior{
                                 .status = 307, .body = "moved", .extraHeaders = {{"Location", elsewhere.Url("/auth")}}});
    elsewhere.SetRoute("/auth", FaultServer::Behavior{.body = "{}"});
    Session session(Session::Mode::Asynchronous, false);

    const Exchange result = RunExchange(session, false, server.Port(), "/auth", {}, 4096, {.method = "POST"});
    // The redirect reaches the caller as the status itself, not as an error, and the second server
    // gets no request.
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.status, 307);
    EXPECT_EQ(elsewhere.TotalRequests(), 0u);
    EXPECT_EQ(server.LastBody("/auth"), "secret=1");
}

// Without ZARN_CA_FILE the test authority is unknown and the handshake fails; with its bundle the
// server is trusted under both host names; with another authority's bundle it fails again.
TEST_F(Transport, HttpsVerifiesCertificatesAndTrustsTheExtraBundle)
{
    testsupport::TestCertificateAuthority authority;
    NginxServer nginx(root.Path(), {&authority, {}});
    root.WriteFile("s.txt", "secret");

    testsupport::ScopedEnvironment environment;
    environment.Unset("ZARN_CA_FILE");
    {
        // Each block makes its own Session, so no connection from an earlier block is reused.
        Session session(Session::Mode::Asynchronous, false);
        EXPECT_EQ(RunExchange(session, true, nginx.Port(), "/s.txt").error, kErrorSecureFailure);
    }
    environment.Set("ZARN_CA_FILE", authority.CaFile());
    {
        Session session(Session::Mode::Asynchronous, false);
        const Exchange trusted = RunExchange(session, true, nginx.Port(), "/s.txt");
        EXPECT_EQ(trusted.status, 200);
        EXPECT_EQ(trusted.body, "secret");
        EXPECT_EQ(RunExchange(session, true, nginx.Port(), "/s.txt", {}, 4096, {}, "localhost").status, 200);
    }
    testsupport::TestCertificateAuthority stranger;
    environment.Set("ZARN_CA_FILE", stranger.CaFile());
    {
        Session session(Session::Mode::Asynchronous, false);
        EXPECT_EQ(RunExchange(session, true, nginx.Port(), "/s.txt").error, kErrorSecureFailure);
    }
}

TEST_F(Transport, ClosingMidBodyEndsWithOneClosingNotification)
{
    // nginx's limit_rate slows the body, so Close lands while data is still coming.
    NginxServer nginx(root.Path(), {nullptr, "limit_rate 200k;"});
    Session session(Session::Mode::Asynchronous, false);
    Connection connection(session, false, "127.0.0.1", nginx.Port());
    for (int round = 0; round < 5; ++round) {
        Request request(connection, "GET", "/data/big.bin");
        std::promise<void> closed;
        // Atomic because the callback may run on another thread than the Close calls.
        std::atomic<int> closings{0}, afterClose{0};
        std::vector<char> buffer(4096);
        request.SetCallback([&](const Notification& n) {
            if (closings > 0)
                ++afterClose;
            switch (n.event) {
            case Event::SendRequestComplete:
                request.ReceiveResponse();
                break;
            case Event::HeadersAvailable:
            case Event::ReadComplete:
                request.QueryDataAvailable();
                break;
            case Event::DataAvailable:
                request.ReadData(buffer.data(), std::min<uint64_t>(n.bytes, buffer.size()));
                break;
            case Event::RequestError:
                break;
            case Event::HandleClosing:
                if (++closings == 1)
                    closed.set_value();
                break;
            }
        });
        ASSERT_TRUE(request.Send());
        // Rounds close 0, 20, 40, 60 and 80 ms after sending, hitting different stages of the
        // exchange.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        request.Close();
        // A second Close must not give a second HandleClosing.
        request.Close();
        ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // Gives late notifications time to arrive before they are counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(closings.load(), 1);
        EXPECT_EQ(afterClose.load(), 0);
    }
}

namespace {

// tinyproxy on a free loopback port, logging every connection it makes.
class TinyProxy {
public:
    TinyProxy() : port_(testsupport::FreePort())
    {
        // Listens on loopback only and logs at Info level to proxy.log, so each connection it
        // makes appears in the log.
        const std::string config = directory_.WriteFile(
            "tinyproxy.conf", "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 30\nLogLevel Info\n" +
                                  "LogFile \"" + directory_ / "proxy.log" + "\"\nPidFile \"" + directory_ / "pid" +
                                  "\"\nMaxClients 20\nAllow 127.0.0.1\n");
        // -d keeps tinyproxy in the foreground as a child of the test.
        process_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"tinyproxy", "-d", "-c", config}, directory_ / "output.txt");
        // Polls up to 200 times, 10 ms apart, until the port accepts; if it never does, the
        // constructor returns anyway.
        for (int attempt = 0; attempt < 200 && !Accepts(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return testsupport::ReadWholeFile(directory_ / "proxy.log"); }

private:
    bool Accepts() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    testsupport::TemporaryDirectory directory_;
    // Set in the initializer list, so the constructor body can write it into the config.
    uint16_t port_;
    // Declared last, so the proxy process is destroyed before its directory.
    std::unique_ptr<testsupport::ChildProcess> process_;
};

}  // namespace

TEST_F(Transport, DesktopProxySettingsCarryTheRequests)
{
    NginxServer nginx(root.Path());
    root.WriteFile("via-proxy.txt", "proxied");
    TinyProxy proxy;
    testsupport::ScopedEnvironment environment;
    environment.Set("http_proxy", proxy.Url());
    // With both no_proxy variables unset, the loopback server is not exempt from the proxy.
    environment.Unset("no_proxy");
    environment.Unset("NO_PROXY");

    // true makes the session follow the proxy settings of the environment.
    Session system(Session::Mode::Asynchronous, true);
    const Exchange proxied = RunExchange(system, false, nginx.Port(), "/via-proxy.txt");
    EXPECT_EQ(proxied.body, "proxied");
    const std::string log = proxy.Log();
    // The proxy's log names the loopback server as a target it connected to.
    EXPECT_NE(log.find("Established connection to host \"127.0.0.1\""), std::string::npos) << log;

    Session direct(Session::Mode::Asynchronous, false);
    const size_t before = proxy.Log().size();
    EXPECT_EQ(RunExchange(direct, false, nginx.Port(), "/via-proxy.txt").body, "proxied");
    // A session made with false leaves the proxy log exactly as long as before.
    EXPECT_EQ(proxy.Log().size(), before) << "a session that ignores the settings goes direct";
}

// HTTPS goes through the proxy as a tunnel; the proxy's own "200 Connection
// established" is not the server's answer, which here comes a little later.
TEST_F(Transport, HttpsThroughAProxyTunnel)
{
    testsupport::TestCertificateAuthority authority;
    testsupport::FaultServer backend;
    backend.SetRoute("/tunnel.txt", testsupport::FaultServer::Behavior{.body = "tunnelled", .stallBeforeHeadersMs = 500});
    // nginx serves HTTPS and passes /tunnel.txt to the backend, which stalls 500 ms before its
    // headers, so the server's answer comes well after the proxy's own 200.
    NginxServer nginx(root.Path(), {&authority, "location = /tunnel.txt { proxy_pass " + backend.Url("tunnel.txt") + "; }"});
    TinyProxy proxy;
    testsupport::ScopedEnvironment environment;
    environment.Set("https_proxy", proxy.Url());
    environment.Set("ZARN_CA_FILE", authority.CaFile());
    environment.Unset("no_proxy");
    environment.Unset("NO_PROXY");

    Session system(Session::Mode::Asynchronous, true);
    const Exchange result = RunExchange(system, true, nginx.Port(), "/tunnel.txt", {}, 4096, {}, "localhost");
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "tunnelled");
    // The proxy log shows a CONNECT, so the request went through a tunnel.
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
}

// One budget for every transfer of the process: two transfers together get
// no more than the limit (a lower bound on the time, which load only makes
// longer), waiting for the budget is not a stalled server, and lifting the
// limit frees a transfer that is under way.
TEST_F(Transport, ReceiveRateLimitSharesOneBudgetAndChangesWhileRunning)
{
    struct Unlimit {
        // Lifts the limit when the test ends, also on an early return, so no other test runs under
        // it.
        ~Unlimit() { SetReceiveRateLimit(0); }
    } unlimit;
    NginxServer nginx(root.Path());
    Session session(Session::Mode::Asynchronous, false);
    Bounds bounds;
    // A 300 ms receive time-out: a transfer waiting for the budget would fail if that waiting
    // counted as a stall.
    bounds.timeouts.receiveMs = 300;

    // 2 MiB per second.
    constexpr uint64_t kRate = 2u << 20;
    SetReceiveRateLimit(kRate);
    EXPECT_EQ(ReceiveRateLimit(), kRate);
    const auto begun = std::chrono::steady_clock::now();
    auto first = std::async(std::launch::async, [&] {
        return RunExchange(session, false, nginx.Port(), "/data/big.bin", {}, 65536, bounds);
    });
    const Exchange second = RunExchange(session, false, nginx.Port(), "/data/big.bin", {}, 65536, bounds);
    const Exchange firstResult = first.get();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    for (const Exchange* result : {&firstResult, &second}) {
        EXPECT_EQ(result->error, 0);
        EXPECT_TRUE(result->body == content);
    }
    // Both bodies, less the starting burst and a chunk of debt each.
    const double least = (2.0 * static_cast<double>(content.size()) - (3u << 19)) / kRate;
    EXPECT_GE(seconds, least);

    // At 16 KiB per second the 3 MiB body would take about 192 s.
    SetReceiveRateLimit(16 * 1024);
    auto slow = std::async(std::launch::async, [&] {
        return RunExchange(session, false, nginx.Port(), "/data/big.bin", {}, 65536);
    });
    // Still running after 500 ms, so the low limit holds this transfer.
    EXPECT_EQ(slow.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    // Lifting the limit must speed up the transfer already under way; it has no receive time-out
    // of its own.
    SetReceiveRateLimit(0);
    const Exchange freed = slow.get();  // at the old limit it would take minutes
    EXPECT_EQ(freed.error, 0);
    EXPECT_TRUE(freed.body == content);
}
