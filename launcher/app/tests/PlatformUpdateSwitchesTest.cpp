// The management file read straight from real servers on loopback.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/PlatformUpdateSwitches.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::FaultServer;
using testsupport::TemporaryDirectory;
using Table = std::map<std::string, std::string>;

namespace {

// `content` padded with a comment line to exactly `size` bytes.
std::string PaddedTo(std::string content, size_t size)
{
    // Appends ";", a run of dashes and "\n" so that the result is exactly size bytes: for the
    // 22-byte "IsSteamUpdateEnable=1\n" and size 2046 it adds 1 + 2022 + 1 bytes. The caller must
    // pass a size of at least content.size() + 2.
    content += ";" + std::string(size - content.size() - 2, '-') + "\n";
    return content;
}

}  // namespace

TEST(PlatformUpdateSwitches, OnlyTheTwoSwitchesAreTakenFromTheFileItself)
{
    FaultServer server;
    FaultServer::Behavior file;
    // The body mixes CRLF and LF endings, a comment line, a line with an empty key, keys other
    // than the two switches, and a padded switch line followed by a later one for the same key.
    file.body = "IsWin10StoreUpdateEnable=1\r\n"
                "; IsSteamUpdateEnable=9\n"
                "=IsSteamUpdateEnable\n"
                "PatchURL=http://patch.test/\n"
                "IsMaintenance=1\n"
                "  IsSteamUpdateEnable =  0 \n"
                "IsSteamUpdateEnable=1\n";
    server.SetRoute("/status/management_beta.txt", file);
    Configuration config;
    config.endpoints.SetManagementBase(server.Url("status/"));
    // The IsMaintenance=1 in the file must not replace this value, so the table shows whether any
    // key beyond the two switches was taken.
    config.management.Insert("IsMaintenance", "0");
    testui::RecordingUi ui;

    ReadPlatformUpdateSwitches(config);
    // The padded "  IsSteamUpdateEnable =  0 " line supplies 0 with its spaces trimmed, and the
    // later "=1" line for the same key does not replace it.
    const Table expected = {{"IsMaintenance", "0"}, {"IsSteamUpdateEnable", "0"}, {"IsWin10StoreUpdateEnable", "1"}};
    EXPECT_EQ(config.management.Entries(), expected);
    const auto request = server.LastRequest("/status/management_beta.txt");
    ASSERT_TRUE(request);
    // The file is requested by its bare path with no query string, unlike the start-up fetch that
    // StartupRoads detects by the "?" after the name.
    EXPECT_EQ(request->target, "/status/management_beta.txt") << "no query against caches here";
    // A successful read shows the player nothing.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(PlatformUpdateSwitches, FileOf2047BytesOrMoreIsIgnored)
{
    TemporaryDirectory root;
    testsupport::NginxServer nginx(root.Path());
    const std::string switches = "IsSteamUpdateEnable=1\n";
    const struct {
        size_t size;
        bool read;
    } cases[] = {{2046, true}, {2047, false}, {2048, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The file is rewritten in place for each case, and a fresh Configuration per case keeps
        // an earlier read from showing through.
        root.WriteFile("status/management_beta.txt", PaddedTo(switches, c.size));
        Configuration config;
        config.endpoints.SetManagementBase(nginx.Url("status/"));
        ReadPlatformUpdateSwitches(config);
        EXPECT_EQ(config.management.Flag("IsSteamUpdateEnable"), c.read);
    }
}

TEST(PlatformUpdateSwitches, FailuresLeaveTheTableSilently)
{
    FaultServer server;
    FaultServer::Behavior broken;
    broken.body = PaddedTo("IsSteamUpdateEnable=1\n", 1500);
    // The 1500-byte body is served on a route set with resetAfter 30, so the file is not delivered
    // whole.
    broken.resetAfter = 30;
    server.SetRoute("/reset/management_beta.txt", broken);
    FaultServer::Behavior refused;
    refused.status = 503;
    refused.body = "IsSteamUpdateEnable=1\n";
    server.SetRoute("/busy/management_beta.txt", refused);
    FaultServer::Behavior empty;
    // A default Behavior serves this route with an empty body.
    server.SetRoute("/empty/management_beta.txt", empty);
    testui::RecordingUi ui;

    // The five bases are an unrouted path, a 503 reply, a broken transfer, an empty file and a
    // port from FreePort.
    const std::string bases[] = {
        server.Url("missing/"),
        server.Url("busy/"),
        server.Url("reset/"),
        server.Url("empty/"),
        "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/",
    };
    for (const std::string& base : bases) {
        Configuration config;
        config.endpoints.SetManagementBase(base);
        config.management.Insert("IsMaintenance", "1");
        ReadPlatformUpdateSwitches(config);
        // Each failure leaves the table exactly as it was, and no message reaches the UI.
        EXPECT_EQ(config.management.Entries(), (Table{{"IsMaintenance", "1"}})) << base;
    }
    EXPECT_TRUE(ui.messages.empty());
}
