#pragma once

#include <memory>
#include <string>

namespace platform::http::detail {

// The certificates HTTPS trusts: the system's bundle, plus the PEM bundle named
// by ZARN_CA_FILE when set. Null when only the system's store applies.
std::shared_ptr<const std::string> ExtraTrustBundle();

}  // namespace platform::http::detail
