#pragma once

#include <cstddef>

namespace platform {

// General-heap blocks with a given alignment (a power of two).
void* AlignedAllocate(std::size_t size, std::size_t alignment);
void AlignedRelease(void* block);

// The usable size of a block from AlignedAllocate (at least what was asked).
std::size_t AlignedBlockSize(const void* block);

// Makes the pages of a large block that is about to be filled whole in one
// go, rather than one page fault at a time as it is written. Only a speed-up:
// a system that cannot do it leaves the block as it is.
void PrepareForFilling(void* block, std::size_t size);

}  // namespace platform
