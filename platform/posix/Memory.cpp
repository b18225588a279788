#include "platform/Memory.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

namespace platform {

void* AlignedAllocate(std::size_t size, std::size_t alignment)
{
    // malloc already aligns this much and is the faster path.
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}

void AlignedRelease(void* block)
{
    std::free(block);
}

std::size_t AlignedBlockSize(const void* block)
{
    return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

}  // namespace platform
