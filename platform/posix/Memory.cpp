/*
 * Allocates blocks with malloc or posix_memalign, both of which free releases, and reports a
 * block's usable size. It can also ask the kernel to fault in a block's pages before they are
 * written.
 */
#include "platform/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

void PrepareForFilling(void* block, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    // Only whole pages inside the block.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down: with 4096-byte pages, block 0x1010 and size 0x3000
    // give 0x2000 to 0x4000, which is two pages.
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace platform
