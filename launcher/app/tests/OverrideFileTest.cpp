// The override file read from real files in temporary launcher and data
// folders; what the player is shown is recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/OverrideFile.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using namespace std::literals;
using testsupport::TemporaryDirectory;

namespace {

// Each test gets its own launcher and data folders, plus the default endpoints recorded after
// setup, so a test can show that a line changed nothing.
class OverrideFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.launcherDirectory = launcher.Path() + "/";
        config.dataDirectory = data.Path() + "/";
        config.endpoints.SetDefaultEndpoints(false);
        defaults = config.endpoints.Record();
    }

    // Writes to the launcher folder, whose copy of the file is read in preference to the data
    // folder's.
    void Write(const std::string& content) { launcher.WriteFile("zarnlauncher_config.txt", content); }

    // The bodies of the boxes shown; each must be a config file error.
    std::vector<std::string> Reported() const
    {
        std::vector<std::string> texts;
        for (const Message& message : ui.messages) {
            // Each box must have this caption and the error icon; only the bodies are returned, in
            // the order shown.
            EXPECT_EQ(message.caption, "zarnlauncher_config.txt Error");
            EXPECT_EQ(message.icon, MessageIcon::Error);
            texts.push_back(message.text);
        }
        return texts;
    }

    TemporaryDirectory launcher, data;
    Configuration config;
    EndpointRecord defaults;
    testui::RecordingUi ui;
};

}  // namespace

TEST_F(OverrideFile, EveryKeyIsApplied)
{
    // Spaces and tabs around keys and values go, comment lines are skipped, and
    // PatchServerHostName still counts when it comes last.
    Write("; test servers\r\n"
          "PatchServerPrecedeHostName=http://precede.test/p/\r\n"
          "  PatchServerHostNameOLD =\thttp://old.test/p/  \r\n"
          "OidcAuthUrl_LINE=https://oidc.test/line\n"
          "OidcAuthUrl_Twitter=https://oidc.test/twitter\n"
          "OidcAuthProgID=zarn.test\n"
          "IgnoreMaintenance=1\n"
          "IsThreadDisplay=1\n"
          "DisablePatchCheck=1\n"
          "LauncherURLForceJp=1\n"
          "PatchServerHostName=http://patch.test/p/");
    ReadOverrideFile(config);

    EXPECT_TRUE(Reported().empty());
    const EndpointRecord& record = config.endpoints.Record();
    EXPECT_EQ(record.precedeVersionUrl, "http://precede.test/p/version.ver");
    EXPECT_EQ(record.oldPatchBase, "http://old.test/p/");
    EXPECT_EQ(record.oidcLineUrl, "https://oidc.test/line");
    EXPECT_EQ(record.oidcTwitterUrl, "https://oidc.test/twitter");
    // The program ID becomes a registry path under SOFTWARE\Classes.
    EXPECT_EQ(record.oidcKeys[1], "SOFTWARE\\Classes\\zarn.test");
    EXPECT_EQ(record.versionUrl, "http://patch.test/p/version.ver");
    EXPECT_EQ(config.switches.ignoreMaintenance, 1);
    EXPECT_EQ(config.switches.isThreadDisplay, 1);
    EXPECT_EQ(config.switches.disablePatchCheck, 1);
    EXPECT_EQ(config.switches.launcherUrlForceJp, 1);

    // Zero turns the switches that take it off again.
    Write("IgnoreMaintenance=0\nIsThreadDisplay=0\nLauncherURLForceJp=0\n");
    // Only keys present in the file change; DisablePatchCheck is absent here and keeps its 1.
    ReadOverrideFile(config);
    EXPECT_EQ(config.switches.ignoreMaintenance, 0);
    EXPECT_EQ(config.switches.isThreadDisplay, 0);
    EXPECT_EQ(config.switches.launcherUrlForceJp, 0);
    EXPECT_EQ(config.switches.disablePatchCheck, 1);
}

TEST_F(OverrideFile, ManagementFileFollowsThePatchServerUnlessNamedLater)
{
    // The management URL follows PatchServerHostName unless ManageStatusHostName comes after it in
    // the file; the patch base is the patch server either way.
    const struct {
        std::string file;
        std::string managementUrl;
    } cases[] = {
        {"PatchServerHostName=http://patch.test/\n", "http://patch.test/management_beta.txt"},
        {"PatchServerHostName=http://patch.test/\nManageStatusHostName=http://status.test/\n",
         "http://status.test/management_beta.txt"},
        {"ManageStatusHostName=http://status.test/\nPatchServerHostName=http://patch.test/\n",
         "http://patch.test/management_beta.txt"},
    };
    for (const auto& c : cases) {
        // Reset before each case so the previous case's URLs do not remain.
        config.endpoints.SetDefaultEndpoints(false);
        Write(c.file);
        ReadOverrideFile(config);
        EXPECT_EQ(config.endpoints.Record().managementUrl, c.managementUrl) << c.file;
        EXPECT_EQ(config.endpoints.Record().patchBase, "http://patch.test/") << c.file;
    }
}

TEST_F(OverrideFile, UnusableLinesAreShownAndChangeNothing)
{
    // Set beforehand to show that rejected lines do not clear them.
    config.switches.disablePatchCheck = 1;
    config.switches.launcherUrlForceJp = 1;
    Write("no equals sign\n"
          "=http://first.test/\n"
          "UnknownKey=1\n"
          "patchserverhostname=http://case.test/\n"
          "DisablePatchCheck=0\n"
          "IgnoreMaintenance=2\n"
          "IsThreadDisplay=yes\r\n"
          "LauncherURLForceJp=2\n"
          "; PatchServerHostName=http://comment.test/\n"
          "x\n"
          "\n"
          "\r\n"
          " =value\n");
    ReadOverrideFile(config);

    const std::vector<std::string> expected = {
        "no equals sign", "=http://first.test/", "UnknownKey=1", "patchserverhostname=http://case.test/",
        "DisablePatchCheck=0", "IgnoreMaintenance=2", "IsThreadDisplay=yes", " =value",
    };
    // Reported lines are shown raw without their line break; keys are case-sensitive, and
    // DisablePatchCheck takes only 1, while "LauncherURLForceJp=2", the comment, "x" and the blank
    // lines are skipped without a box.
    EXPECT_EQ(Reported(), expected);
    EXPECT_EQ(config.switches.disablePatchCheck, 1);
    EXPECT_EQ(config.switches.launcherUrlForceJp, 1) << "an unknown value of this switch is ignored silently";
    // The rejected values leave these two switches at their previous 0.
    EXPECT_EQ(config.switches.ignoreMaintenance, 0);
    EXPECT_EQ(config.switches.isThreadDisplay, 0);
    EXPECT_EQ(config.endpoints.Record().patchBase, defaults.patchBase);
    EXPECT_EQ(config.endpoints.Record().managementUrl, defaults.managementUrl);
}

TEST_F(OverrideFile, LauncherFolderFileWinsOverTheDataFolderFile)
{
    const std::string launcherFile = "OidcAuthProgID=from.launcher\n";
    const std::string dataFile = "OidcAuthProgID=from.data\n";
    // The launcher folder's file is used when readable; a folder in its place falls back to the
    // data folder without a box, and with neither file the default program ID stays.
    const struct {
        const char* name;
        bool inLauncher;
        bool inData;
        bool launcherUnreadable;  // a folder of that name stands in the launcher folder
        std::string programId;
    } cases[] = {
        {"both", true, true, false, "from.launcher"},
        {"data folder only", false, true, false, "from.data"},
        {"launcher folder only", true, false, false, "from.launcher"},
        {"unreadable in the launcher folder", false, true, true, "from.data"},
        {"neither", false, false, false, "orma-zarn-oidc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folders and Configuration; the fixture's ui still records any
        // box.
        TemporaryDirectory launcherFolder, dataFolder;
        Configuration local;
        local.launcherDirectory = launcherFolder.Path() + "/";
        local.dataDirectory = dataFolder.Path() + "/";
        local.endpoints.SetDefaultEndpoints(false);
        if (c.inLauncher)
            launcherFolder.WriteFile("zarnlauncher_config.txt", launcherFile);
        if (c.launcherUnreadable)
            std::filesystem::create_directory(launcherFolder / "zarnlauncher_config.txt");
        if (c.inData)
            dataFolder.WriteFile("zarnlauncher_config.txt", dataFile);
        ReadOverrideFile(local);
        EXPECT_EQ(local.endpoints.Record().oidcProgramId, c.programId);
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(OverrideFile, GarbageIsReportedInBoundedPiecesAndGoodLinesStillApply)
{
    // The 100000-character line is reported cut to its first 4096 characters.
    const std::string longLine(100000, 'x');
    const std::string longValue(10000, 'v');
    // The "s" literal keeps the NUL, so the key does not match IgnoreMaintenance and the line is
    // reported whole.
    const std::string nulKey = "IgnoreMaintenance\0=1"s;
    Write(longLine + "\n" +
          "\xff\xfe\x01=\x02\x03\n" +
          nulKey + "\n" +
          "OidcAuthProgID=" + longValue + "\r\n" +
          "IsThreadDisplay=1\r\r\n" +
          "DisablePatchCheck=1");
    ReadOverrideFile(config);

    const std::vector<std::string> expected = {longLine.substr(0, 4096), "\xff\xfe\x01=\x02\x03", nulKey};
    EXPECT_EQ(Reported(), expected);
    EXPECT_EQ(config.switches.ignoreMaintenance, 0);
    // A long value is applied in full; only the reported text is cut.
    EXPECT_EQ(config.endpoints.Record().oidcProgramId, longValue);
    EXPECT_EQ(config.switches.isThreadDisplay, 1) << "white space around the value goes, stray CR included";
    EXPECT_EQ(config.switches.disablePatchCheck, 1) << "the last line needs no line break";
}

TEST_F(OverrideFile, EachReadingAppliesTheFileAgain)
{
    Write("ManageStatusHostName=http://status.test/\nUnknownKey=1\n");
    ReadOverrideFile(config);
    // Moving the patch server would carry the management URL with it; the second reading puts
    // ManageStatusHostName back.
    config.endpoints.SetPatchServer("http://elsewhere.test/");
    ReadOverrideFile(config);
    EXPECT_EQ(config.endpoints.Record().managementUrl, "http://status.test/management_beta.txt");
    // Nothing is remembered between readings, so the unknown key is reported again.
    EXPECT_EQ(Reported(), (std::vector<std::string>{"UnknownKey=1", "UnknownKey=1"}));
}
