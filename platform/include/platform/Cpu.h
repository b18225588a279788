#pragma once

namespace platform {

// Whether the processor has carry-less multiplication (PCLMULQDQ with SSE4.1).
bool CpuHasCarrylessMultiply();

}  // namespace platform
