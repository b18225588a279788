#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/SystemCheck.h"

namespace {

// Whether the kernel lists "avx" among the processor's flags; it leaves the
// flag out when the system does not save the AVX registers either.
bool KernelReportsAvx()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream flags(line.substr(line.find(':') + 1));
        for (std::string flag; flags >> flag;)
            if (flag == "avx")
                return true;
        return false;
    }
    return false;
}

}  // namespace

TEST(SystemCheck, AvxAgreesWithTheKernel)
{
    EXPECT_EQ(platform::CpuHasAvx(), KernelReportsAvx());
}

TEST(SystemCheck, TheBuildMachinesAreSupported)
{
    // We build and test on 64-bit Linux only, which is what the check accepts.
    EXPECT_TRUE(platform::IsSupportedSystem());
}
