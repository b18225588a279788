#pragma once

#include <string>

namespace testsupport {

// The smallest file that reads as a Windows program: a DOS header whose
// e_lfanew points at "PE\0\0".
inline std::string WindowsProgramBytes()
{
    std::string bytes(64, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 64;
    return bytes + std::string("PE\0\0", 4) + std::string(32, '\0');
}

}  // namespace testsupport
