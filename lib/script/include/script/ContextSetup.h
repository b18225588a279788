#pragma once

#include <cstdint>

namespace Mirev::Script {

struct ContextSetup {
    uint32_t heapSize = 0x600000;  // the block behind every Lua allocation
    int nodePoolSize = 1024;       // Nodes made in advance
    int variablePoolSize = 128;    // Variables made in advance
};

}  // namespace Mirev::Script
