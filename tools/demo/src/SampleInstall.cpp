/*
 * Writes the player-side files that point a launcher at the demo servers. OverrideText names the
 * patch, pre-download and old patch bases as HTTPS URLs on the patch servers' host. DeploymentText
 * lists the hosts by key. Write puts both files beside a version.ver holding kOutdatedVersion,
 * which is older than the kVersion the server tree publishes.
 */
#include "demo/SampleInstall.h"

#include "WriteDemoFile.h"
#include "demo/SampleGame.h"
#include "demo/SampleServerTree.h"

std::string SampleInstall::OverrideText(const std::string& serverHost)
{
    // The management file moves with the patch base. The other bases are
    // named too: built from the deployment's hosts they would be plain http.
    return "; The demo servers on this machine, over HTTPS.\n"
           "PatchServerHostName=" + SampleServerTree::PatchUrl(serverHost) + "\n"
           "PatchServerPrecedeHostName=" + SampleServerTree::PrecedeUrl(serverHost) + "\n"
           "PatchServerHostNameOLD=" + SampleServerTree::ServerUrl(serverHost) + "patch_prod/patches_old/\n";
}

std::string SampleInstall::DeploymentText(const Servers& servers)
{
    std::string text;
    // Both editions' download and status hosts are the same patch server, so either edition works
    // against the one demo tree.
    for (const char* key : {"japaneseDownloadHost", "overseasDownloadHost", "japaneseStatusHost", "overseasStatusHost"})
        text += std::string(key) + "=" + servers.serverHost + "\n";
    for (const char* key : {"authHost", "openIdHost"})
        text += std::string(key) + "=" + servers.authHost + "\n";
    // The page keys are written only when a page host was given, and then for both editions.
    if (!servers.pageHost.empty()) {
        for (const char* key : {"launcherSiteHost", "overseasLauncherSiteHost"})
            text += std::string(key) + "=" + servers.pageHost + "\n";
    }
    return text;
}

void SampleInstall::Write(const std::string& directory, const Servers& servers, bool overseas)
{
    WriteDemoFile(directory + "/zarnlauncher_config.txt", OverrideText(servers.serverHost));
    WriteDemoFile(directory + "/zarn_deployment.txt", DeploymentText(servers));
    WriteDemoFile(directory + "/version.ver", std::string(SampleGame::kOutdatedVersion) + "\r\n");
    // Only the overseas edition gets edition.txt; a Japanese install has none.
    if (overseas)
        WriteDemoFile(directory + "/edition.txt", "na\r\n");
}
