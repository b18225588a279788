// The management file served by real nginx (and FaultServer where a request
// must be inspected), saved into a temporary data folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "app/ManagementFile.h"
#include "host/TextTable.h"
#include "platform/HttpErrors.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/NginxServer.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::FaultServer;
using testsupport::TemporaryDirectory;
using Table = std::map<std::string, std::string>;

namespace {

// Stands in for the query number; a fixed value keeps the request target predictable, and 42
// becomes "?0042".
int FixedNumber()
{
    return 42;
}

class ManagementFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders hold a version.ver, so their URLs answer as live patch servers in the
        // backup test.
        root.WriteFile("live/version.ver", "1");
        root.WriteFile("backup/version.ver", "1");
        config.dataDirectory = data.Path() + "/";
        config.endpoints.SetDefaultEndpoints(false);
        // The fetch is pointed at the local nginx, whose status/ folder Serve fills.
        config.endpoints.SetManagementBase(nginx.Url("status/"));
    }

    // Writes the exact file the fetch asks for under the served root.
    void Serve(const std::string& content) { root.WriteFile("status/management_beta.txt", content); }

    // root is what nginx serves; data receives the saved copy of the downloaded file.
    TemporaryDirectory root, data;
    testsupport::NginxServer nginx{root.Path()};
    Configuration config;
    // Records every box shown, so a test can demand none or exactly one.
    testui::RecordingUi ui;
};

}  // namespace

TEST_F(ManagementFile, PairsGoIntoTheTableFirstValueFirst)
{
    // CRLF and LF endings mix; the comment line, the line without "=", the line with an empty key
    // and the lone "x" give no entry, and keys and values lose surrounding spaces and tabs.
    Serve("; servers\r\n"
          "PatchURL = http://first.test/patches/\r\n"
          "PatchURL=http://second.test/patches/\n"
          "MasterURL=http://master.test/\n"
          "IsMaintenance=0\r\n"
          "no equals sign\n"
          "=http://nameless.test/\n"
          " Key With Spaces = value with spaces \t\n"
          "x\n"
          "Maintenance=1");
    // Taken before the fetch to show that no key in the file moves the management URL.
    const std::string managementUrl = config.endpoints.Record().managementUrl;

    ASSERT_TRUE(FetchManagementFile(config, FixedNumber));
    const Table expected = {
        {"PatchURL", "http://first.test/patches/"},
        {"MasterURL", "http://master.test/"},
        {"IsMaintenance", "0"},
        {"Key With Spaces", "value with spaces"},
        {"Maintenance", "1"},
    };
    EXPECT_EQ(config.management.Entries(), expected);
    // The table keeps the first "PatchURL", the endpoints follow the last.
    EXPECT_EQ(config.endpoints.Record().patchBase, "http://second.test/patches/");
    // The version URL is the patch base with "version.ver" appended.
    EXPECT_EQ(config.endpoints.Record().versionUrl, "http://second.test/patches/version.ver");
    EXPECT_EQ(config.endpoints.Record().managementUrl, managementUrl);
    // A successful fetch also leaves the file in the data folder under its own name.
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "management_beta.txt"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ManagementFile, EmptyFileGivesAnEmptyTable)
{
    Serve("");
    // Taken before the fetch so that an empty file can be shown to keep the default patch base.
    const std::string patchBase = config.endpoints.Record().patchBase;
    EXPECT_TRUE(FetchManagementFile(config, FixedNumber));
    EXPECT_TRUE(config.management.Entries().empty());
    EXPECT_EQ(config.endpoints.Record().patchBase, patchBase);
}

TEST_F(ManagementFile, QueryIsAQuestionMarkAndFourDigits)
{
    // A FaultServer instead of nginx because the exact request target must be read back.
    FaultServer server;
    FaultServer::Behavior file;
    file.body = "Maintenance=0\n";
    server.SetRoute("/status/management_beta.txt", file);
    config.endpoints.SetManagementBase(server.Url("status/"));

    // The query is "?" and the number's last four digits, zero-padded: 123456 leaves 3456, and 0
    // gives "0000".
    const struct {
        int number;
        std::string query;
    } cases[] = {{42, "?0042"}, {0, "?0000"}, {9999, "?9999"}, {123456, "?3456"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(FetchManagementFile(config, [&] { return c.number; }));
        const auto request = server.LastRequest("/status/management_beta.txt");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->target, "/status/management_beta.txt" + c.query);
    }
}

TEST_F(ManagementFile, FailedDownloadShowsItsErrorAndLeavesTheTable)
{
    TemporaryDirectory blocked;
    // A file named Documents stands where a folder must be, so saving
    // Documents/management_beta.txt fails.
    blocked.WriteFile("Documents", "a file where the data folder should be");
    const std::string unwritablePath = blocked / "Documents/management_beta.txt";
    // A free port with nothing listening gives a connection failure rather than an HTTP status.
    const std::string nobody = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/status/";
    // A status that is not 200 is the error code itself: the box says
    // "WinHTTP Error:404". Transport failures carry WinHTTP's numbers.
    const struct {
        const char* name;
        std::string managementBase;
        std::string dataDirectory;
        int errorCode;
        std::string detail;
    } cases[] = {
        {"not found", nginx.Url("missing/"), data.Path() + "/", 103, "WinHTTP Error:404"},
        {"nothing listening", nobody, data.Path() + "/", 103,
         "WinHTTP Error:" + std::to_string(platform::http::kErrorCannotConnect)},
        {"unwritable data folder", nginx.Url("status/"), blocked / "Documents/", 106, unwritablePath},
    };
    // The file is there to download, so the third case fails only on saving.
    Serve("Maintenance=1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each case counts only its own box.
        ui.Clear();
        config.endpoints.SetManagementBase(c.managementBase);
        config.dataDirectory = c.dataDirectory;
        EXPECT_FALSE(FetchManagementFile(config, FixedNumber));
        // The table stays empty after every failure, although config is shared across the cases.
        EXPECT_TRUE(config.management.Entries().empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].errorCode, c.errorCode);
        // The body is the numbered text, then the detail, then the code, e.g. "...\nWinHTTP
        // Error:404\n[No.103]".
        EXPECT_EQ(ui.messages[0].text, Texts().Text(ui.messages[0].textNumber) + "\n" + c.detail + "\n[No." +
                                           std::to_string(c.errorCode) + "]");
    }
}

// Start-up ends without the table; a file that came but cannot be read must
// say so like a download that failed.
TEST_F(ManagementFile, AFileThatCannotBeReadBackShowsItsPathAndError)
{
    std::filesystem::create_directories(data / "in the way");
    // A folder in place of the file cannot be read back: code 104, text 404, the path, and the OS
    // error EISDIR after "Win32Error=".
    EXPECT_FALSE(LoadManagementFile(data / "in the way", config));
    EXPECT_TRUE(config.management.Entries().empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 104);
    EXPECT_EQ(ui.messages[0].text, Texts().Text(404) + "\n" + data / "in the way" + "\n[No.104 Win32Error=" +
                                       std::to_string(EISDIR) + "]");
}

TEST_F(ManagementFile, BackupServersTakeOverOnlyWhenNamedAndTheMainOneIsDown)
{
    const std::string live = nginx.Url("live/");
    const std::string backup = nginx.Url("backup/");
    // No server listens on this port, so this patch URL counts as down.
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/patches/";
    // nginx serves nothing under this path, so a backup pointed here is down too.
    const std::string deadBackup = nginx.Url("nothing-here/");
    const std::string master = "MasterURL=http://master.test/\n";
    const std::string backupMaster = "BackupMasterURL=http://backup-master.test/\n";
    // The backup takes over only when BackupMasterURL and BackupPatchURL are both non-empty, the
    // main PatchURL is missing or down, and the backup answers; a value of one space trims to
    // empty.
    const struct {
        const char* name;
        std::string file;
        bool switches;
        std::string patchUrl;  // in the table when nothing switches; "" for none
    } cases[] = {
        {"dead main, live backup", "PatchURL=" + dead + "\n" + master + backupMaster + "BackupPatchURL=" + backup,
         true, ""},
        {"no PatchURL, live backup", master + backupMaster + "BackupPatchURL=" + backup, true, ""},
        {"no backup master", "PatchURL=" + dead + "\n" + master + "BackupPatchURL=" + backup, false, dead},
        {"empty backup master", "PatchURL=" + dead + "\n" + master + "BackupMasterURL=\nBackupPatchURL=" + backup,
         false, dead},
        {"empty backup patch", "PatchURL=" + dead + "\n" + master + backupMaster + "BackupPatchURL= ", false, dead},
        {"live main", "PatchURL=" + live + "\n" + master + backupMaster + "BackupPatchURL=" + backup, false, live},
        {"dead backup too", "PatchURL=" + dead + "\n" + master + backupMaster + "BackupPatchURL=" + deadBackup, false,
         dead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Configuration per case, so an earlier switch cannot leak into the next; only the
        // data folder is shared.
        Configuration local;
        local.dataDirectory = config.dataDirectory;
        local.endpoints.SetDefaultEndpoints(false);
        local.endpoints.SetManagementBase(nginx.Url("status/"));
        // Expected only when PatchURL is missing and nothing switches; no case below has that
        // combination.
        const std::string defaultPatchBase = local.endpoints.Record().patchBase;
        Serve(c.file);

        ASSERT_TRUE(FetchManagementFile(local, FixedNumber));
        const ManagementTable& table = local.management;
        // On a switch, the backup URLs overwrite both PatchURL and MasterURL in the table, and the
        // endpoints follow.
        if (c.switches) {
            EXPECT_EQ(local.endpoints.Record().patchBase, backup);
            EXPECT_EQ(table.Value("PatchURL", "none"), backup);
            EXPECT_EQ(table.Value("MasterURL", "none"), "http://backup-master.test/");
        } else {
            EXPECT_EQ(local.endpoints.Record().patchBase, c.patchUrl.empty() ? defaultPatchBase : c.patchUrl);
            EXPECT_EQ(table.Value("PatchURL", "none"), c.patchUrl.empty() ? "none" : c.patchUrl);
            EXPECT_EQ(table.Value("MasterURL", "none"), "http://master.test/");
        }
    }
    // No case shows a box, not even when both main and backup are down.
    EXPECT_TRUE(ui.messages.empty());
}
