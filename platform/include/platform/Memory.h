#pragma once

#include <cstddef>

namespace platform {

// General-heap blocks with a given alignment (a power of two).
void* AlignedAllocate(std::size_t size, std::size_t alignment);
void AlignedRelease(void* block);

// The usable size of a block from AlignedAllocate (at least what was asked).
std::size_t AlignedBlockSize(const void* block);

}  // namespace platform
