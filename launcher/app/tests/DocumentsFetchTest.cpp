// Downloads from real servers on loopback into temporary data folders.

#include <gtest/gtest.h>

#include <string>

#include "app/DocumentsFetch.h"
#include "host/TextTable.h"
#include "support/FaultServer.h"
#include "support/FileSizeLimit.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::FaultServer;
using testsupport::TemporaryDirectory;

TEST(DocumentsFetch, WritesTheFileIntoTheDataFolder)
{
    TemporaryDirectory root, data;
    const std::string content = testsupport::RandomBytes(3 * 1024 * 1024 + 5, 4);
    root.WriteFile("files/gameversion.ver", content);
    testsupport::NginxServer nginx(root.Path());
    testui::RecordingUi ui;

    int code = -1;
    EXPECT_TRUE(FetchToDocuments(data.Path() + "/", nginx.Url("files/gameversion.ver"), "gameversion.ver", &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(testsupport::ReadWholeFile(data / "gameversion.ver") == content);
    EXPECT_TRUE(ui.messages.empty());
}

// A body that breaks off is the server's fault, a file that stops growing is
// the disk's: the player is told different things.
TEST(DocumentsFetch, BrokenBodyAndFullDiskAreToldApart)
{
    TemporaryDirectory data;
    FaultServer server;
    FaultServer::Behavior reset;
    reset.body = testsupport::RandomBytes(256 * 1024, 5);
    reset.resetAfter = 1000;
    server.SetRoute("/reset.bin", reset);
    FaultServer::Behavior whole;
    whole.body = testsupport::RandomBytes(256 * 1024, 6);
    server.SetRoute("/whole.bin", whole);
    testui::RecordingUi ui;

    int code = 0;
    EXPECT_FALSE(FetchToDocuments(data.Path() + "/", server.Url("reset.bin"), "reset.bin", &code));
    EXPECT_NE(code, 0);
    {
        testsupport::FileSizeLimit limit(4096);
        EXPECT_FALSE(FetchToDocuments(data.Path() + "/", server.Url("whole.bin"), "whole.bin"));
    }

    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].errorCode, 103);
    EXPECT_EQ(ui.messages[0].text, Texts().Text(403) + "\nWinHTTP Error:" + std::to_string(code) + "\n[No.103]");
    EXPECT_EQ(ui.messages[1].errorCode, 106);
    EXPECT_EQ(ui.messages[1].text, Texts().Text(406) + "\n" + data / "whole.bin" + "\n[No.106]");
}

// The management and version files are small; an endless answer is refused
// as soon as it passes the cap, not after filling the disk.
TEST(DocumentsFetch, RefusesAnAnswerBeyondTheCap)
{
    TemporaryDirectory data;
    FaultServer server;
    FaultServer::Behavior endless;
    endless.body = std::string(40u << 20, 'm');
    endless.omitContentLength = true;
    server.SetRoute("/management_beta.txt", endless);
    testui::RecordingUi ui;

    int code = 0;
    EXPECT_FALSE(FetchToDocuments(data.Path() + "/", server.Url("management_beta.txt"), "management_beta.txt", &code));
    EXPECT_EQ(code, 12184);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 103);
    EXPECT_LE(testsupport::ReadWholeFile(data / "management_beta.txt").size(), 4u << 20);
}
