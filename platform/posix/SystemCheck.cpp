#include "platform/SystemCheck.h"

#include <sys/utsname.h>

#include <cstring>

namespace platform {

// The launcher and the game are built for 64-bit processors only.
bool IsSupportedSystem()
{
    utsname name {};
    if (::uname(&name) != 0)
        return false;
    return std::strcmp(name.sysname, "Linux") == 0 &&
           (std::strcmp(name.machine, "x86_64") == 0 || std::strcmp(name.machine, "aarch64") == 0);
}

// GCC's check also asks the system whether it saves the AVX registers
// (OSXSAVE and XGETBV), so "supported" covers the processor and the system.
bool CpuHasAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

}  // namespace platform
