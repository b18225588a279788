#pragma once

#include <cstdint>
#include <string>

namespace Vorn {

// Whether a patch server answers: "version.ver" under `baseUrl` can be fetched
// completely with status 200 or 206. The content is discarded.
class HttpAck {
public:
    static constexpr int kTimeoutMs = 30000;
    // "version.ver" holds a version number; anything bigger is not it.
    static constexpr uint64_t kSizeLimit = 64 * 1024;
    static bool Check(const std::string& baseUrl, int timeoutMs = kTimeoutMs);
};

}  // namespace Vorn
