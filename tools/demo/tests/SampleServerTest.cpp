// The generated servers' side under real nginx and the generated install
// files, read by the launcher's own readers and brought in by zarntool's
// engines, as the demo launcher will.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "app/DocumentsFetch.h"
#include "app/ManagementFile.h"
#include "app/OverrideFile.h"
#include "demo/SampleGame.h"
#include "demo/SampleInstall.h"
#include "demo/SampleServerTree.h"
#include "foundation/Crypt/MD5.h"
#include "host/Deployment.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"
#include "testui/RecordingUi.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// The host written into the install files as the auth host; the launcher must read it back as both
// the auth and the OpenID host.
constexpr const char* kAuthHost = "127.0.0.1:4430";

// Each test gets fresh directories for the served tree (www), the install and the launcher's data,
// a test CA, and an nginx serving www over it. nginx is built from www and authority, and host
// from nginx's port, so these members must stay declared after the ones they use.
class SampleServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // Points the leak sanitizer at the tool's suppressions file; print_suppressions=0 keeps
        // the list of matched suppressions out of the output.
        environment.Set("LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZARNTOOL_LSAN_SUPPRESSIONS);
        // The demo serves over HTTPS with a CA of its own, trusted this way.
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        // The server tree is written for this nginx's host first, then the install files that
        // point at it and at kAuthHost.
        SampleServerTree::Write(game, www.Path(), host);
        SampleInstall::Write(install.Path(), {host, kAuthHost}, false);
    }

    ChildProcess::Result Zarntool(std::vector<std::string> arguments)
    {
        // Puts the zarntool executable first as the program to run, so callers pass only the
        // subcommand and its options.
        arguments.insert(arguments.begin(), ZARNTOOL_PATH);
        return ChildProcess::Run(arguments);
    }

    // Whether the install holds exactly the content the servers publish.
    bool Installed(const std::string& name, uint64_t size, unsigned seed) const
    {
        const std::string path = install / name;
        if (!std::filesystem::exists(path))
            return false;
        const std::string content = ReadWholeFile(path);
        // The size is compared first, so content is generated only when the sizes agree.
        return content.size() == size && content == SampleGame::Content(size, seed);
    }

    testsupport::ScopedEnvironment environment;
    const SampleGame game;
    TemporaryDirectory www, install, data;
    testsupport::TestCertificateAuthority authority;
    testsupport::NginxServer nginx{www.Path(), {&authority}};
    const std::string host = "127.0.0.1:" + std::to_string(nginx.Port());
    testui::RecordingUi ui;
};

}  // namespace

TEST_F(SampleServer, LauncherFindsTheDemoServersThroughTheInstallFiles)
{
    Deployment deployment;
    ASSERT_TRUE(LoadDeploymentFile(install / "zarn_deployment.txt", deployment));
    EXPECT_EQ(deployment.authHost, kAuthHost);
    EXPECT_EQ(deployment.openIdHost, kAuthHost);

    // Both editions' default endpoints must reach the same demo servers; ui is cleared at the end
    // of each pass so one edition's messages are not counted against the other.
    for (const bool overseas : {false, true}) {
        SCOPED_TRACE(overseas ? "overseas edition" : "Japanese edition");
        Configuration config;
        config.launcherDirectory = install.Path() + "/";
        config.dataDirectory = data.Path() + "/";
        config.endpoints.SetDefaultEndpoints(overseas, deployment);
        // Reads the install's override file into config; any message the ui records here means a
        // line was refused.
        ReadOverrideFile(config);
        EXPECT_TRUE(ui.messages.empty()) << "the override file has a line the launcher refuses";
        ui.Clear();

        const std::string patchUrl = SampleServerTree::PatchUrl(host);
        EXPECT_EQ(config.endpoints.Record().managementUrl, patchUrl + "management_beta.txt");
        // Fetches the management file over HTTPS from nginx; each value below is checked against
        // the constant SampleServerTree wrote into it.
        ASSERT_TRUE(FetchManagementFile(config));
        const ManagementTable& management = config.management;
        EXPECT_EQ(management.Value("PatchURL", ""), patchUrl);
        EXPECT_EQ(management.Value("MasterURL", ""), SampleServerTree::MasterUrl(host));
        EXPECT_FALSE(management.Flag("IsInMaintenance"));
        EXPECT_FALSE(management.Flag("IsExpired"));
        EXPECT_EQ(management.Int("ParallelFileSize", 0), SampleServerTree::kParallelFileSize);
        EXPECT_EQ(management.Value("PrecedeVersion", ""), SampleServerTree::kPrecedeVersion);
        EXPECT_EQ(management.Int("PrecedeCurrent", -1), SampleServerTree::kPrecedeCurrent);
        EXPECT_EQ(config.endpoints.Record().precedeBase, SampleServerTree::PrecedeUrl(host));
        EXPECT_EQ(config.endpoints.Record().patchBase, patchUrl);

        ASSERT_TRUE(FetchToDocuments(config.dataDirectory, config.endpoints.Record().versionUrl, "_version.ver"));
        // The server offers kVersion while the install's version.ver holds kOutdatedVersion, both
        // ending in CRLF, so a launcher sees an update to make.
        EXPECT_EQ(ReadWholeFile(data / "_version.ver"), std::string(SampleGame::kVersion) + "\r\n");
        EXPECT_EQ(ReadWholeFile(install / "version.ver"), std::string(SampleGame::kOutdatedVersion) + "\r\n")
            << "the install starts out of date";
        ASSERT_TRUE(FetchToDocuments(config.dataDirectory, config.endpoints.Record().launcherListUrl,
                                     "launcherlist.txt"));
        // The launcher list is fetched successfully but is empty.
        EXPECT_EQ(std::filesystem::file_size(data / "launcherlist.txt"), 0u) << "no launcher update to offer";
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(SampleServer, PatchEngineBringsTheInstallUpToEachListInTurn)
{
    for (const SampleGame::PatchList list : SampleGame::kPatchLists) {
        const std::string name = SampleGame::PatchListName(list);
        SCOPED_TRACE(name);
        // Every pass patches the same install with the next, larger list. After each, exactly the
        // files whose firstList is at or before this list must be in place with the right content,
        // so earlier passes' files must stay and later lists' files must not yet appear.
        const auto result = Zarntool({"patch", "--patch-url", SampleServerTree::PatchUrl(host), "--master-url",
                                      SampleServerTree::MasterUrl(host), "--dir", install.Path(), "--list", name,
                                      "--split-size", std::to_string(SampleServerTree::kParallelFileSize)});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        for (const SampleGame::File& file : game.Files())
            EXPECT_EQ(Installed(file.name, file.size, file.seed), file.firstList <= list) << file.name;
    }
}

TEST_F(SampleServer, AlwaysCheckedListInstallsOnceAndIsQuietAfterwards)
{
    const std::string listName = SampleGame::AlwaysListName(false);
    // Runs list-download with the list's URL, the local path to keep it at, the base URL and the
    // target directory; with --events its output is searched for "file-done" on the second run.
    const std::vector<std::string> arguments{"list-download", "--events", SampleServerTree::PatchUrl(host) + listName,
                                             data / listName, SampleServerTree::PatchUrl(host), install.Path()};
    const auto first = Zarntool(arguments);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    for (const SampleGame::AlwaysFile& file : game.AlwaysFiles())
        EXPECT_EQ(Installed(file.name, file.size, file.seed), !file.storeOnly) << file.name;

    // The same command again, with every file already in place, must finish without reporting any
    // file done.
    const auto second = Zarntool(arguments);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("file-done"), std::string::npos)
        << "files in place are not fetched again:\n" << second.out;
}

TEST_F(SampleServer, PredownloadPartsBringTheNextVersionsFiles)
{
    const std::string precede = data / "_precede/";
    // Parts 0 through kPrecedeCurrent inclusive, each a list named patchlistN.txt under the
    // precede URL, all downloaded into data/_precede/.
    for (int part = 0; part <= SampleServerTree::kPrecedeCurrent; ++part) {
        const std::string listName = "patchlist" + std::to_string(part) + ".txt";
        SCOPED_TRACE(listName);
        const std::string listText = SampleServerTree::PrecedeListText(part);
        ASSERT_FALSE(listText.empty());
        const auto result = Zarntool({"list-download", SampleServerTree::PrecedeUrl(host) + listName,
                                      precede + listName, SampleServerTree::PrecedeUrl(host), precede});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        // The saved list must be byte for byte what the server tree serves.
        EXPECT_EQ(ReadWholeFile(precede + listName), listText);
        std::istringstream lines(listText);
        for (std::string line; std::getline(lines, line);) {
            // A file's name is the text before the first tab, or the whole line if it has none.
            const std::string name = line.substr(0, line.find('\t'));
            EXPECT_TRUE(std::filesystem::exists(precede + name)) << name;
        }
    }
}
