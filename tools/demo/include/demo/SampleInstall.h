#pragma once

#include <string>

// The player's side of the demo: the files that point an install directory's
// launcher at the demo servers, and a game version older than the servers'.
// The programs themselves are copied in by the demo script.
class SampleInstall {
public:
    struct Servers {
        std::string serverHost;  // the patch servers' web root, "127.0.0.1:PORT"
        std::string authHost;    // the authentication service, "127.0.0.1:PORT"
        std::string pageHost{};  // the launcher page over HTTPS, when served
    };

    // "zarnlauncher_config.txt": the patch base, and with it the management
    // file, the pre-download base and the old patch base, all over HTTPS.
    static std::string OverrideText(const std::string& serverHost);
    // "zarn_deployment.txt": download and status hosts, authentication and OpenID host,
    // and the launcher page's host when there is one.
    static std::string DeploymentText(const Servers& servers);

    // Writes both files, "version.ver" with the outdated version and, for the
    // overseas edition, "edition.txt". Throws std::runtime_error on failure.
    static void Write(const std::string& directory, const Servers& servers, bool overseas);
};
