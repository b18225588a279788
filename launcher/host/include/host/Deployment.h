#pragma once

#include <array>
#include <string>

// The servers of one deployment. Only host names live here (a host may carry
// ":port"); schemes and paths belong to the code that builds each URL. The
// built-in values are the production servers; a file "zarn_deployment.txt"
// beside the launcher replaces any of them.
struct Deployment {
    std::string japaneseDownloadHost;
    std::string overseasDownloadHost;
    std::string japaneseStatusHost;
    std::string overseasStatusHost;
    std::string openIdHost;
    std::string authHost;
    std::string launcherSiteHost;         // the Japanese launcher page and the overseas "ForceJp" page
    std::string overseasLauncherSiteHost;
    std::string japanesePlayerSiteHost;
    std::string overseasPlayerSiteHost;
    // Pages the OpenID browser window hands to the default browser when a
    // URL contains one of these texts.
    std::array<std::string, 3> openIdExternalFragments;
    // The minisign public keys the publisher signs with (base64 "RW..." lines
    // as `minisign -G` prints them, separated by commas or spaces). Empty in
    // production for now: nothing is pinned and updates are unsigned.
    std::string signatureKeys;
};

// The process's deployment.
Deployment& CurrentDeployment();

// Reads "key=value" lines (keys are the member names above, e.g.
// "authHost"; "openIdExternalFragment1".."3"; "signatureKeys"); unknown keys and lines without
// "=" are ignored. False when the file cannot be read; the values then stay.
bool LoadDeploymentFile(const std::string& path, Deployment& deployment);
