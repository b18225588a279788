#pragma once

#include <cstddef>

namespace platform {

// General-heap blocks with a given alignment (a power of two).
void* AlignedAllocate(std::size_t size, std::size_t alignment);
void AlignedRelease(void* block);

// The usable size of a block from AlignedAllocate (at least what was asked).
std::size_t AlignedBlockSize(const void* block);

// A hint that a large block about to be filled is better backed by large
// pages: far fewer page faults for the same memory. Only a hint; ignored
// where the system has no such pages.
void PreferLargePages(void* block, std::size_t size);

}  // namespace platform
