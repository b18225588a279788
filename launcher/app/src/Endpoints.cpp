/*
 * Fills an EndpointRecord from server bases: each setter stores its base and derives the URLs of
 * the files under it, so a later call changes only the fields that setter owns.
 * SetDefaultEndpoints builds the production set from the deployment's hosts, and its call order
 * matters because SetPatchServer also overwrites the management URL.
 */
#include "app/Endpoints.h"

namespace {
constexpr char kManagementFileName[] = "management_beta.txt";
constexpr char kVersionFileName[] = "version.ver";
}  // namespace

void Endpoints::SetDefaultEndpoints(bool overseas, const Deployment& deployment)
{
    // The edition picks both hosts at once, so the overseas launcher never mixes in a Japanese
    // host.
    const std::string& downloadHost = overseas ? deployment.overseasDownloadHost : deployment.japaneseDownloadHost;
    const std::string& statusHost = overseas ? deployment.overseasStatusHost : deployment.japaneseStatusHost;
    // The management file comes from the status server, so its base is set
    // after SetPatchServer has pointed it at the download server.
    SetPatchServer("http://" + downloadHost + "/patch_prod/patches/");
    SetManagementBase("http://" + statusHost + "/patch_prod/patches/");
    SetPrecedeBase("http://" + downloadHost + "/patch_prod/patches_precede/");
    SetOldPatchBase("http://" + downloadHost + "/patch_prod/patches_old/");
    SetOidcLineUrl("https://" + deployment.openIdHost + "/auth/v1/auth?idp=line_id");
    SetOidcTwitterUrl("https://" + deployment.openIdHost + "/auth/v1/auth?idp=twitter");
    SetOidcProgramId("orma-zarn-oidc");
}

void Endpoints::SetPatchBase(const std::string& base)
{
    record_.patchBase = base;
    record_.versionUrl = base + kVersionFileName;
    record_.gameVersionUrl = base + "gameversion.ver";
    record_.patchListBase = base;
    record_.launcherListUrl = base + "launcherlist.txt";
}

void Endpoints::SetPatchServer(const std::string& base)
{
    // A later SetManagementBase moves only the management URL away from this server and leaves the
    // patch URLs as they are.
    SetPatchBase(base);
    SetManagementBase(base);
}

void Endpoints::SetManagementBase(const std::string& base)
{
    record_.managementUrl = base + kManagementFileName;
}

void Endpoints::SetPrecedeBase(const std::string& base)
{
    record_.precedeBase = base;
    // The pre-download server uses the same "version.ver" name as the patch base.
    record_.precedeVersionUrl = base + kVersionFileName;
}

void Endpoints::SetOldPatchBase(const std::string& base)
{
    record_.oldPatchBase = base;
}

void Endpoints::SetOidcLineUrl(const std::string& url)
{
    record_.oidcLineUrl = url;
}

void Endpoints::SetOidcTwitterUrl(const std::string& url)
{
    record_.oidcTwitterUrl = url;
}

void Endpoints::SetOidcProgramId(const std::string& programId)
{
    record_.oidcProgramId = programId;
    auto& keys = record_.oidcKeys;
    // Each key builds on the one before it, so the program id "orma-zarn-oidc" gives keys[4] =
    // "SOFTWARE\Classes\orma-zarn-oidc\shell\open\command".
    keys[0] = "SOFTWARE\\Classes";
    keys[1] = keys[0] + "\\" + programId;
    keys[2] = keys[1] + "\\shell";
    keys[3] = keys[2] + "\\open";
    keys[4] = keys[3] + "\\command";
}
