#pragma once

#include <array>
#include <string>

#include "host/Deployment.h"

// Where the launcher fetches from and signs in. Bases end with "/"; the URLs
// derived from a base follow it whenever it is set.
struct EndpointRecord {
    std::string patchBase;
    std::string versionUrl;       // patch base + "version.ver"
    std::string gameVersionUrl;   // patch base + "gameversion.ver"
    std::string patchListBase;    // the patch base
    std::string launcherListUrl;  // patch base + "launcherlist.txt"
    std::string managementUrl;    // management base + "management_beta.txt"
    std::string precedeBase;      // pre-download server
    std::string precedeVersionUrl;
    std::string oldPatchBase;
    std::string oidcLineUrl;
    std::string oidcTwitterUrl;
    std::string oidcProgramId;
    // The protocol handler's registry keys, each extending the one before:
    // "SOFTWARE\Classes", then "\<program id>", "\shell", "\open", "\command".
    std::array<std::string, 5> oidcKeys;
};

class Endpoints {
public:
    // The production servers of an edition, from `deployment`'s hosts.
    void SetDefaultEndpoints(bool overseas, const Deployment& deployment = CurrentDeployment());

    // The patch base and everything under it.
    void SetPatchBase(const std::string& base);
    // SetPatchBase, and the management file from the same server.
    void SetPatchServer(const std::string& base);
    void SetManagementBase(const std::string& base);
    void SetPrecedeBase(const std::string& base);
    void SetOldPatchBase(const std::string& base);
    void SetOidcLineUrl(const std::string& url);
    void SetOidcTwitterUrl(const std::string& url);
    void SetOidcProgramId(const std::string& programId);

    const EndpointRecord& Record() const { return record_; }

private:
    EndpointRecord record_;
};
