// Processors without carry-less multiplication use the tables alone.

#include "Crc32Tables.h"

namespace Mirev::Crypt::detail {

uint32_t Crc32UpdateCarryless(uint32_t running, const uint8_t*, std::size_t, std::size_t* consumed)
{
    *consumed = 0;
    return running;
}

}  // namespace Mirev::Crypt::detail
