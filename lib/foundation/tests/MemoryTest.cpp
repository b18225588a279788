/*
 * Tests the category allocator. It checks Allocate and Release by category with no registry
 * installed, and the category names. Through the InstalledRegistry fixture it checks per-category
 * statistics, a custom Allocator for one category with and without heap fallback, and Allocatable
 * types whose new and delete go to their category. The fixture installs its registry in SetUp and
 * removes it in TearDown, so each fixture test sees only the counts of its own allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "foundation/Memory/Allocatable.h"
#include "foundation/Memory/MemoryCategory.h"
#include "foundation/Memory/MemoryManager.h"

using namespace Mirev::Memory;

namespace {

// Hands out up to `capacity` 64-byte blocks from a fixed arena.
class ArenaAllocator : public Allocator {
public:
    // arena_ has eight 64-byte slots, so a capacity up to 8 keeps every slot inside it.
    explicit ArenaAllocator(int capacity) : capacity_(capacity) {}
    void* Allocate(std::size_t size) override
    {
        // Refuses a request larger than one slot, or any request once every slot is taken. The
        // null it returns is what the registry's fallback handles in the test below.
        if (size > 64 || static_cast<int>(used_.size()) >= capacity_)
            return nullptr;
        // First fit: takes the lowest free index i and returns arena_ + 64 * i. For example, slot
        // 1 starts 64 bytes into the arena.
        for (int i = 0; i < capacity_; ++i)
            if (!used_.count(i)) {
                used_.insert(i);
                return arena_ + 64 * i;
            }
        return nullptr;
    }
    // Recovers the slot index from the byte offset, so a block at arena_ + 128 frees slot 2.
    void Release(void* block) override { used_.erase(static_cast<int>((static_cast<char*>(block) - arena_) / 64)); }
    std::size_t BlockSize(const void*) const override { return 64; }
    bool Owns(const void* block) const override
    {
        const char* p = static_cast<const char*>(block);
        // Ownership is decided by address range alone, which is how the test tells arena blocks
        // from fallback blocks.
        return p >= arena_ && p < arena_ + sizeof arena_;
    }
    std::size_t InUse() const { return used_.size(); }

private:
    // A 16-byte aligned start with 64-byte slots keeps every block 16-byte aligned.
    alignas(16) char arena_[64 * 8];
    int capacity_;
    std::set<int> used_;
};

class InstalledRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.EnableStatistics(true);
        MemoryRegistry::Install(&registry);
    }
    void TearDown() override { MemoryRegistry::Install(nullptr); }
    MemoryRegistry registry;
};

struct ScriptThing : Allocatable<kScript> {
    char payload[40];
};

}  // namespace

TEST(Memory, ZeroBytesAndNothingWithoutRegistry)
{
    // A zero-byte request yields null, and releasing null is accepted.
    EXPECT_EQ(Allocate(kGlobal, 0), nullptr);
    Release(kGlobal, nullptr);
    for (std::size_t size : {1, 3, 17, 100, 4096}) {
        void* block = Allocate(kString, size);
        ASSERT_NE(block, nullptr);
        // Every size, even 1 or 3 bytes, must come back 16-byte aligned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        std::memset(block, 0xAB, size);
        Release(kString, block);
    }
}

TEST(Memory, CategoryNames)
{
    EXPECT_STREQ(CategoryName(kGlobal), "Global");
    EXPECT_STREQ(CategoryShortName(kReferencedObject), "Ref");
    EXPECT_STREQ(CategoryNameWide(kFunction), L"Function");
    EXPECT_STREQ(CategoryName(kTextureCompress), "TextureCompress");
    // A category may have an empty short name while still having a full name.
    EXPECT_STREQ(CategoryShortName(kTextureCompress), "");
    // Indices out of range, above or below, give null instead of a name.
    EXPECT_EQ(CategoryName(kCategoryCount), nullptr);
    EXPECT_EQ(CategoryName(-1), nullptr);
}

TEST_F(InstalledRegistry, ZeroBytesReturnNothing)
{
    EXPECT_EQ(Allocate(kScript, 0), nullptr);
    Release(kScript, nullptr);
    EXPECT_EQ(registry.Statistics(kScript).blocks, 0u);
}

TEST_F(InstalledRegistry, CategoryAllocatorWithAndWithoutFallback)
{
    ArenaAllocator arena(2);
    registry.SetAllocator(kScript, &arena);

    void* a = Allocate(kScript, 10);
    void* b = Allocate(kScript, 64);
    EXPECT_TRUE(arena.Owns(a) && arena.Owns(b));
    // Both slots are taken, so the arena returns null, and with no fallback the registry passes
    // that null on.
    EXPECT_EQ(Allocate(kScript, 8), nullptr) << "full arena without fallback";

    registry.SetFallback(kScript, true);
    void* c = Allocate(kScript, 8);
    ASSERT_NE(c, nullptr);
    // With fallback on, the block comes from outside the arena, as Owns shows.
    EXPECT_FALSE(arena.Owns(c));

    const CategoryStatistics stats = registry.Statistics(kScript);
    EXPECT_EQ(stats.blocks, 3u);
    // The lower bound counts each arena block at its BlockSize of 64, not the 10 bytes asked for,
    // plus 8 bytes for the fallback block: 64 + 64 + 8 = 136.
    EXPECT_GE(stats.bytesInUse, 64u + 64u + 8u);
    EXPECT_EQ(stats.roundedBytes % 16, 0u);

    Release(kScript, c);  // goes back to the heap, not the arena
    Release(kScript, a);
    Release(kScript, b);
    // Both slots are free again, so Release sent a and b to the arena and c elsewhere.
    EXPECT_EQ(arena.InUse(), 0u);
    EXPECT_EQ(registry.Statistics(kScript).blocks, 0u);
    EXPECT_EQ(registry.Statistics(kScript).bytesInUse, 0u);
}

TEST_F(InstalledRegistry, AllocatableUsesItsCategory)
{
    // A type deriving from Allocatable<kScript> is counted under kScript, not kGlobal, when
    // created with new.
    auto* thing = new ScriptThing;
    EXPECT_EQ(registry.Statistics(kScript).blocks, 1u);
    EXPECT_EQ(registry.Statistics(kGlobal).blocks, 0u);
    delete thing;
    EXPECT_EQ(registry.Statistics(kScript).blocks, 0u);
}
