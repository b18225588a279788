/*
 * Builds the extra certificate bundle when ZARN_CA_FILE names a file, joining curl's default
 * bundle to it, and caches the result under a lock so later sessions with the same path share one
 * string.
 */
#include "TrustStore.h"

#include <curl/curl.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/Environment.h"

namespace platform::http::detail {
namespace {

std::string ReadFile(const char* path)
{
    // A path that cannot be opened gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

std::shared_ptr<const std::string> ExtraTrustBundle()
{
    static std::mutex lock;
    static std::string cachedPath;
    static std::shared_ptr<const std::string> cached;

    const auto extra = EnvironmentValue("ZARN_CA_FILE");
    if (!extra || extra->empty())
        return nullptr;
    std::lock_guard guard(lock);
    // Only the last path is cached, so a changed variable rereads the files.
    if (cached && cachedPath == *extra)
        return cached;

    // curl takes one bundle, so the system's and the extra one go together.
    std::string bundle;
    if (const char* system = curl_version_info(CURLVERSION_NOW)->cainfo)
        bundle = ReadFile(system) + "\n";
    bundle += ReadFile(extra->c_str());
    cachedPath = *extra;
    cached = std::make_shared<const std::string>(std::move(bundle));
    return cached;
}

}  // namespace platform::http::detail
