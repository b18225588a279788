// The connection test against real servers on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/TextTable.h"
#include "settings/ConnectionTest.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"

using testsupport::Eventually;
using testsupport::ReadWholeFile;
namespace fs = std::filesystem;

namespace {

constexpr const char* kManagement = "management_beta.txt";

// Builds the status a failed run should end with; for example, Failure(404) gives the failed text
// followed by "(ErrorCode: 404)".
std::string Failure(int code)
{
    return Texts().Text(ConnectionTest::kFailedText) + "(ErrorCode: " + std::to_string(code) + ")";
}

// One test run to its end, and how often it said so.
struct TestRun {
    // Atomic because RunToEnd polls it while the finish callback increments it.
    std::atomic<int> finishedCalls{0};
    ConnectionTest test;

    // The second address is port 1 on loopback, so any later fetch from it would fail.
    TestRun(const std::string& managementUrl, const std::string& data)
        : test({managementUrl, "http://127.0.0.1:1/patch/"}, data, [this] { ++finishedCalls; })
    {
    }
    // Returns false only if Eventually gives up before the finish callback has run at least once.
    bool RunToEnd()
    {
        test.Start();
        return Eventually([this] { return finishedCalls > 0; });
    }
};

}  // namespace

TEST(ConnectionTest, EndsWithTheTextOfTheOutcome)
{
    testsupport::TemporaryDirectory server;
    // The master address uses the .invalid domain, so the file names no reachable host.
    std::ofstream(server / kManagement) << "MasterURL\thttp://example.invalid/\n";
    testsupport::NginxServer nginx(server.Path());
    // A port found free and left without a listener, so the connection is refused and the run ends
    // with error code 12029.
    const std::string nobody = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/";

    struct Case {
        const char* name;
        std::string url;
        std::string text;
    } cases[] = {
        {"served", nginx.Url(kManagement), Texts().Text(ConnectionTest::kSucceededText)},
        {"missing on the server", nginx.Url("missing/management_beta.txt"), Failure(404)},
        {"nothing listening", nobody + kManagement, Failure(12029)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryDirectory data;
        TestRun run(c.url, data.Path() + "/");
        // Before Start, the status already reads as testing.
        EXPECT_EQ(run.test.StatusText(), Texts().Text(ConnectionTest::kTestingText));
        ASSERT_TRUE(run.RunToEnd());
        EXPECT_TRUE(run.test.Finished());
        EXPECT_EQ(run.test.StatusText(), c.text);
        // The finish callback fired exactly once, not once per outcome or retry.
        EXPECT_EQ(run.finishedCalls, 1);
    }
}

TEST(ConnectionTest, TheManagementFileStaysInTheDownloadFolderAndNothingElseIsFetched)
{
    testsupport::TemporaryDirectory server;
    // Read as a list it would name a file to fetch; the test stops at the list.
    std::ofstream(server / kManagement) << "data/x.pat\t4\t00000000000000000000000000000000\n";
    testsupport::NginxServer nginx(server.Path());
    testsupport::TemporaryDirectory data;

    TestRun run(nginx.Url(kManagement), data.Path() + "/");
    ASSERT_TRUE(run.RunToEnd());
    EXPECT_EQ(run.test.DownloadDirectory(), data.Path() + "/download/");
    EXPECT_EQ(ReadWholeFile(data / "download/management_beta.txt"), ReadWholeFile(server / kManagement));
    // One access-log entry shows that only the management file was requested, even though its line
    // reads like a file to fetch.
    EXPECT_EQ(nginx.AccessLog().size(), 1u);
}

TEST(ConnectionTest, AFolderThatCannotBeWrittenEndsTheTestAsAFailure)
{
    testsupport::TemporaryDirectory server;
    std::ofstream(server / kManagement) << "x\n";
    testsupport::NginxServer nginx(server.Path());
    testsupport::TemporaryDirectory data;
    // The data folder is a file, so the download folder cannot be made.
    std::ofstream(data / "file") << "in the way";

    // The data path goes under a regular file, so the download folder cannot be created beneath
    // it.
    TestRun run(nginx.Url(kManagement), data / "file/");
    ASSERT_TRUE(run.RunToEnd());
    // rfind at position 0 is a prefix check, because the error code depends on the platform's
    // failure.
    EXPECT_EQ(run.test.StatusText().rfind(Texts().Text(ConnectionTest::kFailedText) + "(ErrorCode: ", 0), 0u)
        << run.test.StatusText();
}

TEST(ConnectionTest, DestroyingARunningTestStopsItQuietly)
{
    testsupport::FaultServer server;
    // The server stalls a minute before sending headers, so the test is still waiting when it is
    // destroyed.
    server.SetRoute("/management_beta.txt", {.body = "late", .stallBeforeHeadersMs = 60000});
    testsupport::TemporaryDirectory data;
    std::atomic<int> finishedCalls{0};
    {
        ConnectionTest test({server.Url(kManagement), server.BaseUrl()}, data.Path() + "/",
                            [&] { ++finishedCalls; });
        test.Start();
        // Destruction waits until the request has reached the server, so the stop happens
        // mid-request.
        ASSERT_TRUE(Eventually([&] { return server.RequestCount("/management_beta.txt") == 1; }));
        EXPECT_FALSE(test.Finished());
    }
    // Stopping the server releases the stalled request; even then the callback count stays 0.
    server.Stop();
    EXPECT_EQ(finishedCalls, 0);
}

TEST(ConnectionTestDeathTest, AnUnknownDataFolderEndsTheLauncher)
{
    // The threadsafe style re-runs the test binary for the death check, because this process may
    // have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty data folder must make Start exit with code 0 and print the message matched below.
    ConnectionTest test({"http://127.0.0.1:1/management_beta.txt", "http://127.0.0.1:1/"}, "", {});
    EXPECT_EXIT(test.Start(), testing::ExitedWithCode(0), "CzarnlauncherApp::GetDownloadTempPath/GetDocumentPath");
}
