#pragma once

#include <cstdint>

namespace testsupport {

// A loopback TCP port nobody listens on right now. Another process can still
// take it before the caller binds it, so servers that use it retry on failure.
std::uint16_t FreePort();

}  // namespace testsupport
