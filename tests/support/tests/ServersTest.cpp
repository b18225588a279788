/*
 * Checks the test servers NginxServer and FaultServer by fetching from them with the curl command
 * line in a child process. Each case compares curl's exit code, the HTTP status and the body with
 * what it expects. Get writes the body to a scratch file and reads the status from curl's
 * --write-out. The nginx cases cover files, byte ranges, kept-alive connections, restart on the
 * same port, config errors, and HTTPS trusted only through a TestCertificateAuthority. The
 * FaultServer cases map each injected fault to curl's error, count faults down, and record the
 * requests received.
 */
#include "support/ChildProcess.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// curl's exit codes the cases below expect.
constexpr int kCouldNotConnect = 7;
constexpr int kPartialFile = 18;
constexpr int kTimedOut = 28;
constexpr int kReceiveError = 56;
constexpr int kPeerNotVerified = 60;

// exitCode starts at -1, which no curl run reports, and status is 0 when curl received no status
// line.
struct Fetch {
    int exitCode = -1;
    int status = 0;
    std::string body;
    std::string error;
};

// Runs the curl command line, never a config file or a proxy from the environment.
ChildProcess::Result RunCurl(const std::vector<std::string>& arguments)
{
    // -q has to be curl's first argument to skip the config file, and --noproxy "*" bypasses any
    // proxy for every host.
    std::vector<std::string> argv{"curl", "-q", "--silent", "--show-error", "--noproxy", "*"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::Run(argv, std::chrono::seconds(60));
}

// Each call gets its own scratch directory, so bodies never mix between fetches. A missing or
// unreadable status text becomes 0 through atoi.
Fetch Get(const std::string& url, const std::vector<std::string>& options = {})
{
    TemporaryDirectory scratch;
    const std::string output = scratch / "body";
    std::vector<std::string> arguments{"--output", output, "--write-out", "%{http_code}"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(url);
    const ChildProcess::Result result = RunCurl(arguments);
    return {result.exitCode, std::atoi(result.out.c_str()), ReadWholeFile(output), result.err};
}

// Compares bodies without printing kilobytes of binary on failure.
testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return testing::AssertionSuccess();
    // Counts the common prefix. For example, "abc" against "abd" stops with first at 2.
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
        ++first;
    return testing::AssertionFailure() << "expected " << expected.size() << " bytes, got " << actual.size()
                                       << ", first difference at " << first;
}

// Counts the length difference plus the mismatched positions in the common part. For example,
// "abcd" against "abx" gives 1 + 1 = 2. A single flipped byte gives exactly 1.
std::size_t DifferingBytes(const std::string& a, const std::string& b)
{
    std::size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i];
    return count;
}

TEST(NginxServerTest, ServesFilesRangesAndKeptAliveConnections)
{
    TemporaryDirectory root;
    const std::string payload = RandomBytes(300000, 1);
    root.WriteFile("files/payload.bin", payload);
    root.WriteFile("small.txt", "small");
    NginxServer nginx(root.Path());
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/", nginx.BaseUrl());

    // The fetches below request payload.bin three times in all: this whole fetch, the range, and
    // the kept-alive run.
    const Fetch whole = Get(nginx.Url("/files/payload.bin"));
    EXPECT_EQ(0, whole.exitCode) << whole.error;
    EXPECT_EQ(200, whole.status);
    EXPECT_TRUE(SameBytes(payload, whole.body));

    const Fetch part = Get(nginx.Url("/files/payload.bin"), {"--range", "1000-1999"});
    EXPECT_EQ(206, part.status);
    EXPECT_TRUE(SameBytes(payload.substr(1000, 1000), part.body));

    EXPECT_EQ(404, Get(nginx.Url("/missing.bin")).status);

    // Two URLs in one curl run share one kept-alive connection.
    TemporaryDirectory scratch;
    const std::size_t connectionsBefore = nginx.AcceptedConnections();
    const ChildProcess::Result both = RunCurl({nginx.Url("small.txt"), "--output", scratch / "1", nginx.Url("files/payload.bin"),
                                               "--output", scratch / "2"});
    ASSERT_EQ(0, both.exitCode) << both.err;
    EXPECT_EQ("small", ReadWholeFile(scratch / "1"));
    EXPECT_TRUE(SameBytes(payload, ReadWholeFile(scratch / "2")));
    // Two fetches in one curl run add only one accepted connection, which shows that the second
    // request reused the first one's connection.
    EXPECT_EQ(connectionsBefore + 1, nginx.AcceptedConnections());
    EXPECT_EQ(1u, nginx.RequestCount("/small.txt"));
    // 3 counts this fetch plus the whole and ranged fetches above.
    EXPECT_EQ(3u, nginx.RequestCount("/files/payload.bin"));
}

TEST(NginxServerTest, RestartsOnItsPortAndExplainsStartFailures)
{
    TemporaryDirectory root;
    root.WriteFile("a.txt", "a");
    NginxServer nginx(root.Path());
    const std::uint16_t port = nginx.Port();
    ASSERT_EQ(200, Get(nginx.Url("a.txt")).status);

    nginx.Stop();
    EXPECT_FALSE(nginx.Running());
    // With nginx stopped, nothing listens on the port, so curl ends with exit 7.
    EXPECT_EQ(kCouldNotConnect, Get(nginx.Url("a.txt")).exitCode);
    nginx.Start();
    EXPECT_EQ(port, nginx.Port());
    EXPECT_EQ(200, Get(nginx.Url("a.txt")).status);
    // Connection numbers start again in the new process but stay distinct.
    EXPECT_EQ(2u, nginx.AcceptedConnections());
    // One request before the stop and one after, so the count carries over the restart.
    EXPECT_EQ(2u, nginx.RequestCount("/a.txt"));

    try {
        // The constructor is expected to throw, and its message is expected to quote nginx's
        // complaint about the unknown directive.
        NginxServer broken(root.Path(), {.extraServerConfig = "no_such_directive on;"});
        ADD_FAILURE() << "nginx started with a broken config";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_directive"), std::string::npos) << error.what();
    }
}

TEST(NginxServerTest, HttpsIsTrustedThroughTheTestCaOnly)
{
    TestCertificateAuthority ca;
    // A second, unrelated CA whose certificate must not verify this server.
    TestCertificateAuthority unknownCa;
    TemporaryDirectory root;
    root.WriteFile("a.txt", "secure");
    NginxServer nginx(root.Path(), {.tls = &ca});
    const std::string port = std::to_string(nginx.Port());
    ASSERT_EQ("https://127.0.0.1:" + port + "/", nginx.BaseUrl());

    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> options;
        int exitCode;
    };
    // Passing "by name" relies on the localhost DNS entry in the certificate, and --resolve points
    // that name at 127.0.0.1. "system CAs" fails because the test CA is not among the system's
    // trust anchors.
    const Case cases[] = {
        {"by address", nginx.Url("a.txt"), {"--cacert", ca.CaFile()}, 0},
        {"by name", "https://localhost:" + port + "/a.txt",
         {"--cacert", ca.CaFile(), "--resolve", "localhost:" + port + ":127.0.0.1"}, 0},
        {"other CA", nginx.Url("a.txt"), {"--cacert", unknownCa.CaFile()}, kPeerNotVerified},
        {"system CAs", nginx.Url("a.txt"), {}, kPeerNotVerified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fetch fetch = Get(c.url, c.options);
        EXPECT_EQ(c.exitCode, fetch.exitCode) << fetch.error;
        if (c.exitCode == 0) {
            EXPECT_EQ("secure", fetch.body);
        }
    }
}

TEST(FaultServerTest, EachFaultReachesCurlAsItsError)
{
    const std::string body = RandomBytes(200000, 7);
    using Behavior = FaultServer::Behavior;
    struct Case {
        std::string path;
        std::optional<Behavior> route;
        std::vector<std::string> options;
        int exitCode;
        int status;
        std::optional<std::string> body;
    };
    // In "/past-end", 200000 is one past the last byte of a 200000-byte body, so the expected
    // status is 416. In "/stall-headers", no status line arrives before the one-second limit,
    // hence status 0. In "/stall-body", exactly half of the body is expected before curl times
    // out.
    const Case cases[] = {
        {"/plain", Behavior{.body = body}, {}, 0, 200, body},
        {"/range", Behavior{.body = body}, {"--range", "100-199"}, 0, 206, body.substr(100, 100)},
        {"/tail", Behavior{.body = body}, {"--range", "199990-"}, 0, 206, body.substr(199990)},
        {"/past-end", Behavior{.body = body}, {"--range", "200000-"}, 0, 416, std::string()},
        {"/status", Behavior{.status = 503, .body = "busy"}, {}, 0, 503, "busy"},
        {"/unknown", std::nullopt, {}, 0, 404, std::nullopt},
        {"/truncated", Behavior{.body = body, .truncateAfter = 1000}, {}, kPartialFile, 200, body.substr(0, 1000)},
        {"/truncated-range", Behavior{.body = body, .truncateAfter = 10}, {"--range", "500-"}, kPartialFile, 206,
         body.substr(500, 10)},
        {"/reset", Behavior{.body = body, .resetAfter = 1000}, {}, kReceiveError, 200, body.substr(0, 1000)},
        {"/stall-headers", Behavior{.body = body, .stallBeforeHeadersMs = 60000}, {"--max-time", "1"}, kTimedOut, 0,
         std::string()},
        {"/stall-body", Behavior{.body = body, .stallMidBodyMs = 60000}, {"--max-time", "1"}, kTimedOut, 200,
         body.substr(0, body.size() / 2)},
    };

    // Stalled responses are still waiting when the server goes away: its
    // destructor must end them rather than sit out the minute.
    FaultServer server;
    // Every route is set before any fetch. "/unknown" gets no route, so the server answers 404.
    for (const Case& c : cases) {
        if (c.route)
            server.SetRoute(c.path, *c.route);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Fetch fetch = Get(server.Url(c.path), c.options);
        EXPECT_EQ(c.exitCode, fetch.exitCode) << fetch.error;
        EXPECT_EQ(c.status, fetch.status);
        if (c.body) {
            EXPECT_TRUE(SameBytes(*c.body, fetch.body));
        }
        // Each path appears once in the table, so each is expected to have been requested exactly
        // once.
        EXPECT_EQ(1u, server.RequestCount(c.path));
    }
}

TEST(FaultServerTest, FaultsWearOffAfterTheirCount)
{
    const std::string body = RandomBytes(5000, 3);
    FaultServer server;
    // corruptTimes 2 is expected to flip one byte in each of the first two answers. faultTimes 1
    // is expected to truncate only the first answer.
    server.SetRoute("/corrupt", {.body = body, .corruptTimes = 2});
    server.SetRoute("/flaky", {.body = body, .truncateAfter = 100, .faultTimes = 1});

    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const Fetch fetch = Get(server.Url("/corrupt"));
        ASSERT_EQ(0, fetch.exitCode) << fetch.error;
        // Attempts 1 and 2 expect exactly one differing byte, and attempt 3 expects an intact
        // body.
        EXPECT_EQ(attempt <= 2 ? 1u : 0u, DifferingBytes(body, fetch.body));
    }
    EXPECT_EQ(kPartialFile, Get(server.Url("/flaky")).exitCode);
    EXPECT_TRUE(SameBytes(body, Get(server.Url("/flaky")).body));

    // A new behavior for the path starts counting again.
    server.SetRoute("/corrupt", {.body = body, .corruptTimes = 1});
    EXPECT_EQ(1u, DifferingBytes(body, Get(server.Url("/corrupt")).body));
    // 4 = three fetches before the route was replaced plus one after, so the request count
    // survives SetRoute.
    EXPECT_EQ(4u, server.RequestCount("/corrupt"));
    // 6 = four "/corrupt" fetches plus two "/flaky" ones.
    EXPECT_EQ(6u, server.TotalRequests());
}

TEST(FaultServerTest, RecordsRequestsAndKeepsConnectionsAlive)
{
    FaultServer server;
    server.SetRoute("/upload", {.status = 201, .body = "stored", .extraHeaders = {{"ETag", "\"v1\""}}});
    server.SetRoute("/a", {.body = "a"});
    TemporaryDirectory scratch;
    const std::string upload = RandomBytes(70000, 5);
    const std::string uploadFile = scratch.WriteFile("upload.bin", upload);

    // --data-binary makes curl send a POST with the file's bytes unchanged, under curl's default
    // form content type.
    const ChildProcess::Result posted =
        RunCurl({"--data-binary", "@" + uploadFile, "--header", "X-Upload-Part: 2", "--dump-header",
                 scratch / "headers", "--output", scratch / "reply", server.Url("/upload?part=2")});
    ASSERT_EQ(0, posted.exitCode) << posted.err;
    EXPECT_EQ("stored", ReadWholeFile(scratch / "reply"));
    EXPECT_NE(ReadWholeFile(scratch / "headers").find("ETag: \"v1\""), std::string::npos);

    const std::optional<FaultServer::Request> request = server.LastRequest("/upload");
    ASSERT_TRUE(request);
    EXPECT_EQ("POST", request->method);
    EXPECT_EQ("/upload?part=2", request->target);
    EXPECT_TRUE(SameBytes(upload, server.LastBody("/upload")));
    const FaultServer::Headers headers = server.LastHeaders("/upload");
    // The lookup is in lower case while curl sent "X-Upload-Part", and "Content-Type" below is
    // found in mixed case, so the test expects header names to match regardless of case.
    const auto part = headers.find("x-upload-part");
    ASSERT_NE(part, headers.end());
    EXPECT_EQ("2", part->second);
    // As curl sent it, although httplib is kept from seeing this type.
    EXPECT_EQ("application/x-www-form-urlencoded", headers.find("Content-Type")->second);
    // Recorded headers are expected to hold only what the client sent, with no address entry added
    // by the server.
    EXPECT_EQ(0u, headers.count("REMOTE_ADDR"));

    const std::size_t connectionsBefore = server.AcceptedConnections();
    const ChildProcess::Result both =
        RunCurl({server.Url("/a"), "--output", scratch / "1", server.Url("/a"), "--output", scratch / "2"});
    ASSERT_EQ(0, both.exitCode) << both.err;
    // Both "/a" requests are expected to share one new connection.
    EXPECT_EQ(connectionsBefore + 1, server.AcceptedConnections());
    EXPECT_EQ(2u, server.RequestCount("/a"));
    // 3 = the upload plus the two "/a" fetches.
    EXPECT_EQ(3u, server.TotalRequests());
}

}  // namespace
}  // namespace testsupport
