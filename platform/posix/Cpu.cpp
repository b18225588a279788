/*
 * Reports x86 support for both pclmul and SSE4.1; false on other architectures.
 */
#include "platform/Cpu.h"

namespace platform {

bool CpuHasCarrylessMultiply()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

}  // namespace platform
