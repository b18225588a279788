/*
 * Routes allocations by category. With a MemoryRegistry installed, each valid category uses its
 * own Allocator or the aligned heap, may fall back to Global when that fails, and records
 * per-category statistics. With no registry, or with an invalid category, the free functions go
 * straight to the heap. Release must be given the category the block was allocated under, so that
 * it returns to the right store.
 */
#include "foundation/Memory/MemoryManager.h"

#include "platform/Memory.h"

namespace Mirev::Memory {
namespace {

constexpr std::size_t kHeapAlignment = 16;

bool ValidCategory(int category)
{
    return category >= 0 && category < kCategoryCount;
}

// Example: 17 becomes 32, and 32 stays 32.
uint64_t RoundUp16(std::size_t size)
{
    return (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
}

}  // namespace

// The registry is stored with release and loaded with acquire, so a thread that sees the pointer
// also sees the registry's set-up.
std::atomic<MemoryRegistry*> MemoryRegistry::s_installed{nullptr};

void MemoryRegistry::SetAllocator(int category, Allocator* allocator)
{
    if (ValidCategory(category))
        allocators_[category] = allocator;
}

void MemoryRegistry::SetFallback(int category, bool fallback)
{
    if (ValidCategory(category))
        fallback_[category] = fallback;
}

void MemoryRegistry::EnableStatistics(bool enabled)
{
    statisticsEnabled_.store(enabled, std::memory_order_relaxed);
}

CategoryStatistics MemoryRegistry::Statistics(int category) const
{
    std::lock_guard guard(lock_);
    return ValidCategory(category) ? statistics_[category] : CategoryStatistics{};
}

void MemoryRegistry::Install(MemoryRegistry* registry)
{
    s_installed.store(registry, std::memory_order_release);
}

MemoryRegistry* MemoryRegistry::Installed()
{
    return s_installed.load(std::memory_order_acquire);
}

// The category's allocator, or the heap when it has none.
void* MemoryRegistry::AllocateBacked(int category, std::size_t size)
{
    if (Allocator* allocator = allocators_[category])
        return allocator->Allocate(size);
    return platform::AlignedAllocate(size, kHeapAlignment);
}

void MemoryRegistry::ReleaseBacked(int category, void* block)
{
    if (Allocator* allocator = allocators_[category])
        allocator->Release(block);
    else
        platform::AlignedRelease(block);
}

std::size_t MemoryRegistry::BlockSizeIn(int category, const void* block) const
{
    if (const Allocator* allocator = allocators_[category])
        return allocator->BlockSize(block);
    return platform::AlignedBlockSize(block);
}

void* MemoryRegistry::AllocateIn(int category, std::size_t size)
{
    void* block = AllocateBacked(category, size);
    // The block is counted under the requested category even when it came from Global; only the
    // size lookup uses the owner.
    int owner = category;
    // Global has nowhere further to fall back to.
    if (!block && fallback_[category] && category != kGlobal) {
        block = AllocateBacked(kGlobal, size);
        owner = kGlobal;
    }
    if (block)
        Count(category, BlockSizeIn(owner, block), true);
    return block;
}

void MemoryRegistry::ReleaseIn(int category, void* block)
{
    // A block that the category's allocator does not own came from the fallback.
    Allocator* allocator = allocators_[category];
    int owner = category;
    // Owns decides which store a block goes back to; when fallback is off, the category's own
    // store is assumed.
    if (allocator && !allocator->Owns(block) && fallback_[category])
        owner = kGlobal;
    // Counted before release, because BlockSizeIn reads the block while it is still allocated.
    Count(category, BlockSizeIn(owner, block), false);
    ReleaseBacked(owner, block);
}

void MemoryRegistry::Count(int category, std::size_t size, bool added)
{
    // Checking the relaxed flag first keeps the mutex off the path while statistics are disabled.
    if (!statisticsEnabled_.load(std::memory_order_relaxed))
        return;
    std::lock_guard guard(lock_);
    CategoryStatistics& stats = statistics_[category];
    if (added) {
        stats.bytesInUse += size;
        stats.blocks += 1;
        stats.roundedBytes += RoundUp16(size);
    } else if (stats.blocks > 0 && stats.bytesInUse >= size) {
        stats.bytesInUse -= size;
        stats.blocks -= 1;
        stats.roundedBytes -= RoundUp16(size);
    }
}

void* Allocate(int category, std::size_t size)
{
    // A zero-size request gets null and never reaches an allocator.
    if (size == 0)
        return nullptr;
    MemoryRegistry* registry = MemoryRegistry::Installed();
    if (!registry || !ValidCategory(category))
        return platform::AlignedAllocate(size, kHeapAlignment);
    return registry->AllocateIn(category, size);
}

void Release(int category, void* block)
{
    if (!block)
        return;
    MemoryRegistry* registry = MemoryRegistry::Installed();
    if (!registry || !ValidCategory(category))
        platform::AlignedRelease(block);
    else
        registry->ReleaseIn(category, block);
}

}  // namespace Mirev::Memory
