#pragma once

namespace platform {

// Whether this system can run the launcher and the game at all.
bool IsSupportedSystem();
// Whether the processor and the system support AVX.
bool CpuHasAvx();

}  // namespace platform
