/*
 * Checks the URLs Endpoints derives from a deployment. It covers the default download, status and
 * OpenID URLs for both editions, which URLs follow SetPatchBase versus SetPatchServer, and the
 * registry key chain rebuilt from an OpenID program id.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/Endpoints.h"

namespace {

// Every host differs, so a URL built on the wrong one shows.
Deployment TestDeployment()
{
    // The overseas download host carries a port, so the test also shows the port is kept in the
    // built URLs.
    Deployment deployment;
    deployment.japaneseDownloadHost = "jp-download.test";
    deployment.overseasDownloadHost = "na-download.test:8080";
    deployment.japaneseStatusHost = "jp-status.test";
    deployment.overseasStatusHost = "na-status.test";
    deployment.openIdHost = "openid.test";
    return deployment;
}

}  // namespace

TEST(Endpoints, DefaultsOfEachEdition)
{
    const struct {
        bool overseas;
        std::string download;
        std::string status;
    } editions[] = {
        {false, "http://jp-download.test/patch_prod/", "http://jp-status.test/patch_prod/"},
        {true, "http://na-download.test:8080/patch_prod/", "http://na-status.test/patch_prod/"},
    };
    for (const auto& edition : editions) {
        SCOPED_TRACE(edition.overseas ? "overseas" : "Japanese");
        Endpoints endpoints;
        endpoints.SetDefaultEndpoints(edition.overseas, TestDeployment());
        const EndpointRecord& record = endpoints.Record();
        // Version, game version and list files share the download host's patches/ folder; only the
        // management file comes from the status host.
        const std::string patches = edition.download + "patches/";
        EXPECT_EQ(record.patchBase, patches);
        EXPECT_EQ(record.versionUrl, patches + "version.ver");
        EXPECT_EQ(record.gameVersionUrl, patches + "gameversion.ver");
        EXPECT_EQ(record.patchListBase, patches);
        EXPECT_EQ(record.launcherListUrl, patches + "launcherlist.txt");
        EXPECT_EQ(record.managementUrl, edition.status + "patches/management_beta.txt");
        EXPECT_EQ(record.precedeBase, edition.download + "patches_precede/");
        EXPECT_EQ(record.precedeVersionUrl, edition.download + "patches_precede/version.ver");
        EXPECT_EQ(record.oldPatchBase, edition.download + "patches_old/");
        // The OpenID URLs and program id are the same in both editions.
        EXPECT_EQ(record.oidcLineUrl, "https://openid.test/auth/v1/auth?idp=line_id");
        EXPECT_EQ(record.oidcTwitterUrl, "https://openid.test/auth/v1/auth?idp=twitter");
        EXPECT_EQ(record.oidcProgramId, "orma-zarn-oidc");
    }
}

TEST(Endpoints, PatchServerTakesTheManagementFileAlongButPatchBaseDoesNot)
{
    Endpoints endpoints;
    endpoints.SetDefaultEndpoints(false, TestDeployment());
    const std::string defaultManagement = endpoints.Record().managementUrl;

    // SetPatchBase moves the list files but leaves the management file on its default host.
    endpoints.SetPatchBase("http://base.test/p/");
    EXPECT_EQ(endpoints.Record().launcherListUrl, "http://base.test/p/launcherlist.txt");
    EXPECT_EQ(endpoints.Record().managementUrl, defaultManagement);

    // SetPatchServer also moves the version and management files, while the precede base keeps its
    // default.
    endpoints.SetPatchServer("http://server.test/p/");
    EXPECT_EQ(endpoints.Record().versionUrl, "http://server.test/p/version.ver");
    EXPECT_EQ(endpoints.Record().managementUrl, "http://server.test/p/management_beta.txt");
    EXPECT_EQ(endpoints.Record().precedeBase, "http://jp-download.test/patch_prod/patches_precede/");
}

TEST(Endpoints, ProgramIdRebuildsTheProtocolKeys)
{
    Endpoints endpoints;
    // Setting the id twice shows the keys are rebuilt rather than appended to: none of the five
    // keys contains "first".
    endpoints.SetOidcProgramId("first");
    endpoints.SetOidcProgramId("zarn.test");
    const std::array<std::string, 5> keys = {
        "SOFTWARE\\Classes",
        "SOFTWARE\\Classes\\zarn.test",
        "SOFTWARE\\Classes\\zarn.test\\shell",
        "SOFTWARE\\Classes\\zarn.test\\shell\\open",
        "SOFTWARE\\Classes\\zarn.test\\shell\\open\\command",
    };
    EXPECT_EQ(endpoints.Record().oidcKeys, keys);
}
