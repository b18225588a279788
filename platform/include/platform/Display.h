#pragma once

namespace platform {

// Width in pixels of a connected screen, for programs without windows; 0 when
// it cannot be told (no display, a virtual machine). The kernel names no
// primary screen, so programs with windows ask their window system instead.
int PrimaryScreenWidth();

}  // namespace platform
