#pragma once

namespace platform {

// Width in pixels of the primary screen; 0 when it cannot be told (no
// display, or a system that does not say).
int PrimaryScreenWidth();

}  // namespace platform
