/*
 * Percent-escapes names for use in a URL path, and splits http and https URLs into scheme, host,
 * port, and path with query, using libcurl's URL API. CrackUrl parses once into a handle, then
 * reads each part through Part, rejecting other schemes, empty hosts and ports outside 1–65535.
 */
#include "platform/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace platform {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Copies one component out of libcurl and frees libcurl's buffer; nullopt when the part is absent
// or reading it fails.
std::optional<std::string> Part(CURLU* url, CURLUPart which, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

// Characters a URL path carries as they are.
bool IsPathCharacter(unsigned char c)
{
    // The c != 0 test matters because strchr also matches the string's terminator, which would let
    // a zero byte through unescaped.
    return std::isalnum(c) || (c != 0 && std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr);
}

}  // namespace

std::string EscapeUrlPath(const std::string& name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(name.size());
    for (unsigned char c : name) {
        if (IsPathCharacter(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            // Each other byte becomes % plus two uppercase hex digits, e.g. a space (0x20) gives
            // "%20" and 0xE9 gives "%E9".
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

std::optional<UrlParts> CrackUrl(const std::string& url)
{
    // The handle frees the parsed URL on every return.
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;

    UrlParts parts;
    auto scheme = Part(handle.get(), CURLUPART_SCHEME);
    auto host = Part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    std::transform(scheme->begin(), scheme->end(), scheme->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (*scheme != "http" && *scheme != "https")
        return std::nullopt;
    parts.scheme = *scheme;
    parts.host = *host;

    // Asked without CURLU_DEFAULT_PORT, the port is present only when the URL names one; the
    // second query fills in the scheme's default, e.g. 443 for https.
    parts.explicitPort = Part(handle.get(), CURLUPART_PORT).has_value();
    auto port = Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port)
        return std::nullopt;
    const long number = std::strtol(port->c_str(), nullptr, 10);
    if (number <= 0 || number > 65535)
        return std::nullopt;
    parts.port = static_cast<uint16_t>(number);

    // An empty path becomes "/"; the query is appended after "?", and any fragment is left out.
    parts.pathAndQuery = Part(handle.get(), CURLUPART_PATH).value_or("/");
    if (parts.pathAndQuery.empty())
        parts.pathAndQuery = "/";
    if (auto query = Part(handle.get(), CURLUPART_QUERY))
        parts.pathAndQuery += "?" + *query;
    return parts;
}

}  // namespace platform
