#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The parts of an http or https URL.
struct UrlParts {
    std::string scheme;  // "http" or "https", lower case
    std::string host;
    uint16_t port = 0;          // the URL's port, else the scheme's default
    bool explicitPort = false;  // whether the URL named a port
    std::string pathAndQuery;   // "/" at least
    bool secure() const { return scheme == "https"; }
};

// Splits an absolute http or https URL; nothing for anything else.
std::optional<UrlParts> CrackUrl(const std::string& url);

// A file name from a list as it goes after a base URL: letters, digits, "/"
// and the other characters a URL path carries stay, everything else (space,
// "%", "?", "#", "\\", bytes above 0x7F, ...) is %-escaped with upper-case hex.
std::string EscapeUrlPath(const std::string& name);

}  // namespace platform
