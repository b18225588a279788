#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Memory/MemoryManager.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_POISON_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_POISON_MEMORY 1
#endif
#endif

#ifdef ZARN_POISON_MEMORY
#include <sanitizer/asan_interface.h>
#endif

namespace Mirev::Memory {

// Blocks carved first-fit out of one region the caller owns. Every block is
// 16-byte aligned behind a 16-byte header; the header also records the size of
// the block before it, so a freed block merges with both neighbours in O(1).
// The region may be at most 4 GiB (offsets are 32-bit). Not thread-safe.
class FirstfitAllocater final : public Allocator {
public:
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kHeaderSize = 16;

    FirstfitAllocater() = default;
    FirstfitAllocater(void* region, std::size_t size);
    FirstfitAllocater(const FirstfitAllocater&) = delete;
    FirstfitAllocater& operator=(const FirstfitAllocater&) = delete;

    // Nothing for 0 bytes or when no free block is large enough.
    void* Allocate(std::size_t size) override;
    void Release(void* block) override;
    // Usable bytes of a block (the request rounded up, or a little more).
    std::size_t BlockSize(const void* block) const override;
    bool Owns(const void* block) const override;

    // Payload bytes of the empty region, the most one block can hold.
    std::size_t Capacity() const { return size_ < kHeaderSize ? 0 : size_ - kHeaderSize; }
    // Payload bytes of all free blocks, and the fewest there ever were.
    std::size_t FreeBytes() const { return freeBytes_; }
    std::size_t LowestFreeBytes() const { return lowestFreeBytes_; }
    // Payload bytes of the largest free block; walks the free list.
    std::size_t LargestFreeBlock() const;
    std::size_t BlocksInUse() const { return blocksInUse_; }

    // Walks every block and the free list; false when any link or count is off.
    bool CheckIntegrity() const;

private:
    struct Header;
    static constexpr uint32_t kNone = UINT32_MAX;  // end of the free list

    Header* At(uint32_t offset) const;
    void Unlink(Header* block);
    void PushFree(Header* block, uint32_t offset);

    char* base_ = nullptr;
    uint32_t size_ = 0;
    uint32_t freeHead_ = kNone;
    // Never below the largest free block, so hopeless requests skip the walk;
    // exact again after every walk of the whole list.
    mutable uint32_t largestBound_ = 0;
    std::size_t freeBytes_ = 0;
    std::size_t lowestFreeBytes_ = 0;
    std::size_t blocksInUse_ = 0;
};

// Under AddressSanitizer, marks memory that nobody may touch (free cells and
// blocks, the slack after a request) and gives it back; otherwise nothing.
inline void PoisonMemory([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t size)
{
#ifdef ZARN_POISON_MEMORY
    ASAN_POISON_MEMORY_REGION(begin, size);
#endif
}

inline void UnpoisonMemory([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t size)
{
#ifdef ZARN_POISON_MEMORY
    ASAN_UNPOISON_MEMORY_REGION(begin, size);
#endif
}

}  // namespace Mirev::Memory
