#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "foundation/Memory/MemoryCategory.h"

namespace Mirev::Memory {

// A block allocator that a registry can put in charge of a category.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Allocate(std::size_t size) = 0;
    virtual void Release(void* block) = 0;
    virtual std::size_t BlockSize(const void* block) const = 0;
    virtual bool Owns(const void* block) const = 0;
};

struct CategoryStatistics {
    uint64_t bytesInUse = 0;
    uint64_t blocks = 0;
    uint64_t roundedBytes = 0;  // every block rounded up to 16 bytes
};

// The optional process-wide registry: per category an allocator, a fallback
// flag (retry in category 0 when the allocator returns nothing) and statistics.
// Configure it before installing it; Allocate and Release may then be called
// from any thread.
class MemoryRegistry {
public:
    MemoryRegistry() = default;
    MemoryRegistry(const MemoryRegistry&) = delete;
    MemoryRegistry& operator=(const MemoryRegistry&) = delete;

    void SetAllocator(int category, Allocator* allocator);
    void SetFallback(int category, bool fallback);
    void EnableStatistics(bool enabled);
    CategoryStatistics Statistics(int category) const;

    // Makes `registry` (or none) the one Allocate and Release consult. The
    // registry must outlive every block allocated through it.
    static void Install(MemoryRegistry* registry);
    static MemoryRegistry* Installed();

private:
    friend void* Allocate(int category, std::size_t size);
    friend void Release(int category, void* block);

    void* AllocateIn(int category, std::size_t size);
    void ReleaseIn(int category, void* block);
    void* AllocateBacked(int category, std::size_t size);
    void ReleaseBacked(int category, void* block);
    std::size_t BlockSizeIn(int category, const void* block) const;
    void Count(int category, std::size_t size, bool added);

    std::array<Allocator*, kCategoryCount> allocators_{};
    std::array<bool, kCategoryCount> fallback_{};
    std::atomic<bool> statisticsEnabled_{false};
    mutable std::mutex lock_;
    std::array<CategoryStatistics, kCategoryCount> statistics_{};

    static std::atomic<MemoryRegistry*> s_installed;
};

// Allocation by category. A request of 0 bytes returns nothing; without a
// registry (or an allocator for the category) blocks come from the general
// heap, 16-byte aligned. Releasing nothing does nothing.
void* Allocate(int category, std::size_t size);
void Release(int category, void* block);

}  // namespace Mirev::Memory
