#pragma once

#include <string>

namespace platform::http::detail {

// The proxy the desktop's settings choose for `url` (environment, desktop
// configuration, PAC, WPAD), as a curl proxy string; empty for a direct
// connection. Thread-safe.
std::string ProxyForUrl(const std::string& url);

}  // namespace platform::http::detail
