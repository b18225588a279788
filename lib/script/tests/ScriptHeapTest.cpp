/*
 * Tests ScriptHeap, a fixed-size heap that Lua allocates through via LuaAllocate. Requests of up
 * to 256 bytes go to size-class pools whose chunks grow by doubling. Larger ones go to a first-fit
 * block, and what does not fit there falls back to the global allocator under category kScript.
 * The fixture installs a counting MemoryRegistry, and TearDown requires every kScript block to be
 * returned once the test's heaps are gone. Blocks are filled with a pattern that depends on their
 * id and offset and are checked back later, so any overlap or bad copy shows up as a mismatch.
 */
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/Memory/MemoryCategory.h"
#include "foundation/Memory/MemoryManager.h"
#include "platform/Memory.h"
#include "script/ScriptHeap.h"

using Mirev::Memory::CategoryStatistics;
using Mirev::Memory::FirstfitAllocater;
using Mirev::Memory::kScript;
using Mirev::Memory::MemoryRegistry;
using Mirev::Script::ScriptHeap;

namespace {

// The smallest heap the tests use; the random traffic and the 16 KiB blocks overflow it.
constexpr uint32_t k64KiB = 64 * 1024;

// Bytes that differ between blocks and along a block, so an overlap or a bad
// copy shows up as a mismatch.
uint8_t PatternByte(uint32_t id, std::size_t i)
{
    // Mixes the block id and the byte offset and keeps the top byte, so neighbouring bytes and
    // different blocks rarely repeat a value.
    return static_cast<uint8_t>((id * 0x9E3779B9u + static_cast<uint32_t>(i) * 0x85EBCA6Bu) >> 24);
}

void Fill(void* block, std::size_t size, uint32_t id)
{
    auto* bytes = static_cast<uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(id, i);
}

// The first byte that does not match, or `size`.
std::size_t FirstMismatch(const void* block, std::size_t size, uint32_t id)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != PatternByte(id, i))
            return i;
    // Returning `size` means every byte matched, which is why callers compare the result with the
    // size.
    return size;
}

bool Aligned16(const void* block)
{
    // Every test requires each block, whether from a pool, the first-fit block or a fallback, to
    // sit on a 16-byte boundary.
    return reinterpret_cast<uintptr_t>(block) % 16 == 0;
}

std::size_t CellsInUse(const ScriptHeap& heap)
{
    std::size_t cells = 0;
    // Sums the cells in use over all kPoolCount pools, so ExpectEmpty can tell whether any pooled
    // cell is still out.
    for (int i = 0; i < ScriptHeap::kPoolCount; ++i)
        cells += heap.Pool(i).cellsInUse;
    return cells;
}

// Nothing the heap handed out is still in use.
void ExpectEmpty(const ScriptHeap& heap)
{
    EXPECT_TRUE(heap.CheckIntegrity());
    // Free bytes equal to the heap's bytes and a largest free piece of the same size mean that
    // every freed block has merged back into one piece.
    EXPECT_EQ(heap.FreeBytes(), heap.HeapBytes());
    EXPECT_EQ(heap.LargestFreeBlock(), heap.HeapBytes());
    EXPECT_EQ(heap.BlocksInUse(), 0u);
    EXPECT_EQ(heap.FallbackBlocks(), 0u);
    EXPECT_EQ(heap.FallbackBytes(), 0u);
    EXPECT_EQ(CellsInUse(heap), 0u);
}

// Every test runs with a registry counting category "Script"; when a test
// ends its heaps are gone, and so must be every block they took.
class ScriptHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Statistics are switched on before installing, so every kScript allocation a test makes
        // is counted.
        registry.EnableStatistics(true);
        MemoryRegistry::Install(&registry);
    }
    void TearDown() override
    {
        // TearDown runs after the test body, whose heaps are locals and already destroyed, so any
        // kScript block still counted was never returned.
        const CategoryStatistics script = registry.Statistics(kScript);
        EXPECT_EQ(script.blocks, 0u);
        EXPECT_EQ(script.bytesInUse, 0u);
        // The registry is a member that dies with the fixture, so it must be uninstalled before
        // then.
        MemoryRegistry::Install(nullptr);
    }
    std::size_t ScriptBlocks() const { return registry.Statistics(kScript).blocks; }

    MemoryRegistry registry;
};

// The general heap for category "Script", until told to refuse.
class RefusingAllocator : public Mirev::Memory::Allocator {
public:
    // While `refuse` is set, every request fails as if global memory were exhausted; otherwise it
    // returns 16-byte-aligned platform memory.
    void* Allocate(std::size_t size) override { return refuse ? nullptr : platform::AlignedAllocate(size, 16); }
    void Release(void* block) override { platform::AlignedRelease(block); }
    std::size_t BlockSize(const void* block) const override { return platform::AlignedBlockSize(block); }
    bool Owns(const void*) const override { return true; }

    bool refuse = false;
};

// A settings file of some 400 keys, listed and then dropped, with collections
// in between, so Lua grows, moves and frees blocks of every size.
constexpr const char* kSettingsChunk = R"(
local settings = {}
for i = 1, 400 do
    settings["key" .. i] = { name = "value number " .. i, weight = i * 0.5, flags = { i % 2 == 0, i % 3 == 0 } }
end
local lines = {}
for key, entry in pairs(settings) do
    lines[#lines + 1] = key .. " = " .. entry.name
end
collectgarbage("collect")
local count = 0
for _ in pairs(settings) do count = count + 1 end
local long = ""
for i = 1, 200 do long = long .. tostring(i) end
settings = nil
collectgarbage("collect")
return count .. ":" .. #lines .. ":" .. #long
)";

lua_State* NewLuaState(ScriptHeap& heap)
{
    // The heap is passed as Lua's allocator user data, so every allocation the state makes goes
    // through LuaAllocate on this heap.
    lua_State* L = lua_newstate(ScriptHeap::LuaAllocate, &heap);
    if (L) {
        // Only the base library is opened; it provides collectgarbage, pairs and tostring, which
        // the settings chunk needs.
        lua_pushcfunction(L, luaopen_base);
        lua_call(L, 0, 0);
    }
    return L;
}

int RunChunk(lua_State* L, const char* chunk)
{
    const int status = luaL_loadbuffer(L, chunk, std::strlen(chunk), "settings");
    // A load error is returned as it is; otherwise the chunk runs and leaves one result, or its
    // error message, on the stack.
    return status != 0 ? status : lua_pcall(L, 0, 1, 0);
}

}  // namespace

TEST_F(ScriptHeapTest, RandomTrafficKeepsEveryBlockIntact)
{
    struct Live {
        void* block;
        std::size_t size;
        uint32_t id;
    };
    // From a heap the traffic overflows all the time to one it never fills.
    for (uint32_t heapSize : {k64KiB, 1024 * 1024u, ScriptHeap::kDefaultSize}) {
        SCOPED_TRACE(heapSize);
        ScriptHeap heap(heapSize);
        // A new heap is one free block spanning the whole heap less one header.
        ASSERT_EQ(heap.FreeBytes(), heapSize - FirstfitAllocater::kHeaderSize);
        // Seeding with the heap size makes each heap's traffic repeatable.
        std::mt19937 random(heapSize);
        // 1 byte to 64 KiB, as many requests below 16 bytes as between 32 and 64 KiB.
        auto randomSize = [&random] {
            // The bit count is uniform over 0 to 16, and the size is uniform below 2^bits: bits 3
            // gives a size from 1 to 8, bits 16 a size up to 65536.
            const unsigned bits = random() % 17;
            return std::size_t{1} + random() % (std::size_t{1} << bits);
        };
        auto check = [](const Live& live) {
            ASSERT_EQ(FirstMismatch(live.block, live.size, live.id), live.size) << "block " << live.id;
        };

        std::vector<Live> live;
        uint32_t nextId = 1;
        std::size_t fallbacksSeen = 0;
        for (int round = 0; round < 20000; ++round) {
            // Actions 0 to 3 allocate while fewer than 400 blocks are live, 4 to 6 resize and 7 to
            // 9 free; an empty list always allocates, and at 400 live blocks actions 0 to 3 resize
            // instead.
            const unsigned action = random() % 10;
            if (live.empty() || (action < 4 && live.size() < 400)) {
                const std::size_t size = randomSize();
                // Following Lua's allocator rules, a null pointer with an old size of 0 is a plain
                // allocation.
                void* block = ScriptHeap::LuaAllocate(&heap, nullptr, 0, size);
                ASSERT_NE(block, nullptr);
                ASSERT_TRUE(Aligned16(block)) << size;
                live.push_back({block, size, nextId++});
                Fill(block, size, live.back().id);
            } else if (action < 7) {
                Live& entry = live[random() % live.size()];
                check(entry);
                const std::size_t size = randomSize();
                void* moved = ScriptHeap::LuaAllocate(&heap, entry.block, entry.size, size);
                ASSERT_NE(moved, nullptr);
                ASSERT_TRUE(Aligned16(moved));
                if (size <= entry.size) {
                    ASSERT_EQ(moved, entry.block) << "blocks never shrink";
                }
                // Only the bytes that both the old and the new size cover must survive a move.
                const std::size_t kept = std::min(size, entry.size);
                ASSERT_EQ(FirstMismatch(moved, kept, entry.id), kept) << "block " << entry.id;
                entry.block = moved;
                entry.size = size;
                // The whole new size is refilled, so later checks also cover the grown part.
                Fill(moved, size, entry.id);
            } else {
                const std::size_t at = random() % live.size();
                check(live[at]);
                // A new size of 0 frees the block and returns null, as Lua's allocator rules
                // require.
                ASSERT_EQ(ScriptHeap::LuaAllocate(&heap, live[at].block, live[at].size, 0), nullptr);
                // Swapping in the last entry removes this one without shifting the vector.
                live[at] = live.back();
                live.pop_back();
            }
            // The fallback count drops again as blocks are freed, so the peak is tracked to show
            // that an overflow happened at some point.
            fallbacksSeen = std::max(fallbacksSeen, heap.FallbackBlocks());
            if (round % 500 == 0) {
                ASSERT_TRUE(heap.CheckIntegrity()) << "round " << round;
            }
        }

        // The survivors are freed in random order, so merges happen with free neighbours on either
        // side.
        std::shuffle(live.begin(), live.end(), random);
        for (const Live& entry : live) {
            check(entry);
            ScriptHeap::LuaAllocate(&heap, entry.block, entry.size, 0);
        }
        ExpectEmpty(heap);
        if (heapSize < ScriptHeap::kDefaultSize) {
            EXPECT_GT(fallbacksSeen, 0u) << "the traffic should have overflowed this heap";
        }
    }
}

TEST_F(ScriptHeapTest, SmallRequestsTakeTheFirstPoolLargeEnough)
{
    // Each pair marks where one pool ends and the next begins: 32 is the last size for pool 0 and
    // 33 the first for pool 1, and so on, up to 256 for pool 5; from 257 on, requests go to the
    // first-fit block.
    const struct {
        std::size_t size;
        int pool;  // -1: the block
    } cases[] = {
        {1, 0},   {32, 0},  {33, 1},  {48, 1},  {49, 2},  {80, 2},  {81, 3},
        {128, 3}, {129, 4}, {160, 4}, {161, 5}, {256, 5}, {257, -1}, {4000, -1},
    };
    ScriptHeap heap(k64KiB);
    // A zero-byte request gets null, and freeing null does nothing.
    EXPECT_EQ(heap.Allocate(0), nullptr);
    heap.Free(nullptr);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = heap.Allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Aligned16(block));
        for (int i = 0; i < ScriptHeap::kPoolCount; ++i)
            EXPECT_EQ(heap.Pool(i).cellsInUse, i == c.pool ? 1u : 0u) << "pool " << i;
        EXPECT_EQ(heap.BlocksInUse(), c.pool < 0 ? 1u : 0u);
        if (c.pool >= 0) {
            EXPECT_GE(heap.Pool(c.pool).cellSize, c.size);
        }
        Fill(block, c.size, 7);
        EXPECT_EQ(FirstMismatch(block, c.size, 7), c.size);
        heap.Free(block);
        // Each case must leave the heap empty, so no case depends on the cells of another.
        ExpectEmpty(heap);
    }
}

TEST_F(ScriptHeapTest, PoolsGrowByDoublingChunksAndReuseFreedCells)
{
    ScriptHeap heap(k64KiB);
    // Chunk sizes double, so the running total is 32, then 32 + 64 = 96, then 96 + 128 = 224; the
    // 33rd request is the first cell of the second chunk.
    const int pool = 3;  // 128-byte cells
    // Each round ends one cell into a new chunk: 32, then 64, then 128 cells.
    const struct {
        std::size_t allocated;
        std::size_t cells;
    } rounds[] = {{1, 32}, {33, 96}, {97, 224}};
    std::vector<void*> cells;
    for (const auto& round : rounds) {
        while (cells.size() < round.allocated) {
            cells.push_back(heap.Allocate(128));
            ASSERT_NE(cells.back(), nullptr);
            Fill(cells.back(), 128, static_cast<uint32_t>(cells.size()));
        }
        EXPECT_EQ(heap.Pool(pool).cells, round.cells);
        EXPECT_EQ(heap.Pool(pool).cellsInUse, round.allocated);
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(FirstMismatch(cells[i], 128, static_cast<uint32_t>(i + 1)), 128u) << "cell " << i;
    EXPECT_EQ(heap.Pool(pool).chunks, 3u);
    EXPECT_EQ(heap.BlocksInUse(), 0u);
    // The block and three chunks: all the global allocator has seen.
    EXPECT_EQ(ScriptBlocks(), 4u);

    // Freed cells serve the next requests of their pool before it grows.
    std::mt19937 random(3);
    // Shuffling scatters the 50 freed cells over all three chunks.
    std::shuffle(cells.begin(), cells.end(), random);
    std::vector<void*> freed(cells.begin(), cells.begin() + 50);
    for (void* cell : freed)
        heap.Free(cell);
    EXPECT_EQ(heap.Pool(pool).cellsInUse, cells.size() - freed.size());
    std::vector<void*> reused;
    for (std::size_t i = 0; i < freed.size(); ++i)
        reused.push_back(heap.Allocate(128));
    std::sort(freed.begin(), freed.end());
    std::sort(reused.begin(), reused.end());
    // The reused addresses are exactly the freed ones, so no freed cell was skipped and no new
    // cell was made.
    EXPECT_EQ(reused, freed);
    EXPECT_EQ(heap.Pool(pool).chunks, 3u);
    EXPECT_EQ(ScriptBlocks(), 4u);

    // Emptied, the pool hands out its chunks again from the first, in address
    // order, and takes no new one.
    for (void* cell : cells)
        heap.Free(cell);
    EXPECT_EQ(heap.Pool(pool).cellsInUse, 0u);
    std::vector<char*> refilled;
    for (std::size_t i = 0; i < cells.size(); ++i)
        refilled.push_back(static_cast<char*>(heap.Allocate(128)));
    // The first 32 cells lie 128 bytes apart in rising order, so the emptied pool starts again at
    // the first chunk's first cell.
    for (std::size_t i = 1; i < 32; ++i)
        EXPECT_EQ(refilled[i], refilled[i - 1] + 128) << "cell " << i;
    EXPECT_EQ(heap.Pool(pool).chunks, 3u);
    EXPECT_EQ(ScriptBlocks(), 4u);
}

TEST_F(ScriptHeapTest, FreedBlocksMergeWithBothNeighbours)
{
    // Three blocks and a last one taking exactly the rest: the heap is full.
    ScriptHeap heap(k64KiB);
    const std::size_t sizes[3] = {1024, 2048, 4096};
    const std::size_t header = FirstfitAllocater::kHeaderSize;
    // Merged, the three blocks also free the two headers between them: 1024 + 2048 + 4096 + 2 ×
    // header.
    const std::size_t three = sizes[0] + sizes[1] + sizes[2] + 2 * header;
    // HeapBytes already leaves out the first block's header, which the empty heap's FreeBytes
    // shows, so the last block only has its own header to pay for.
    const std::size_t rest = heap.HeapBytes() - three - header;

    // Every order of freeing the three merges them into one piece, whichever
    // neighbour is free first.
    int order[3] = {0, 1, 2};
    // next_permutation, starting from the sorted order, runs all six orders of freeing before it
    // returns false.
    do {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        void* blocks[3];
        for (int i = 0; i < 3; ++i) {
            blocks[i] = heap.Allocate(sizes[i]);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_TRUE(Aligned16(blocks[i]));
        }
        void* last = heap.Allocate(rest);
        ASSERT_NE(last, nullptr);
        // The four blocks fill the heap exactly, with nothing falling back, and the low-water mark
        // of free bytes reaches 0.
        EXPECT_EQ(heap.FreeBytes(), 0u);
        EXPECT_EQ(heap.LargestFreeBlock(), 0u);
        EXPECT_EQ(heap.FallbackBlocks(), 0u);
        EXPECT_EQ(heap.LowestFreeBytes(), 0u);

        for (int i : order)
            heap.Free(blocks[i]);
        EXPECT_TRUE(heap.CheckIntegrity());
        EXPECT_EQ(heap.FreeBytes(), three);
        EXPECT_EQ(heap.LargestFreeBlock(), three);

        heap.Free(last);
        ExpectEmpty(heap);
    } while (std::next_permutation(order, order + 3));
}

TEST_F(ScriptHeapTest, FullHeapFallsBackToTheGlobalAllocator)
{
    std::mt19937 random(5);
    {
        ScriptHeap heap(k64KiB);
        // Twice what the heap holds, and one request larger than all of it.
        std::vector<std::size_t> sizes(8, 16 * 1024);
        sizes.push_back(200 * 1024);
        std::vector<void*> blocks;
        for (std::size_t size : sizes) {
            blocks.push_back(heap.Allocate(size));
            ASSERT_NE(blocks.back(), nullptr);
            EXPECT_TRUE(Aligned16(blocks.back()));
            Fill(blocks.back(), size, static_cast<uint32_t>(blocks.size()));
        }
        // The 64 KiB heap has room for three 16 KiB blocks with their headers but not a fourth;
        // the other five and the 200 KiB request fall back, six in all.
        EXPECT_EQ(heap.BlocksInUse(), 3u);
        EXPECT_EQ(heap.FallbackBlocks(), sizes.size() - 3);
        // The global allocator has seen the heap's own block and one block for each fallback.
        EXPECT_EQ(ScriptBlocks(), 1 + heap.FallbackBlocks());

        // Grown through Lua's path, a block moves out of the heap and keeps its bytes.
        void* grown = ScriptHeap::LuaAllocate(&heap, blocks[0], sizes[0], 40 * 1024);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(FirstMismatch(grown, sizes[0], 1), sizes[0]);
        blocks[0] = grown;
        EXPECT_EQ(heap.BlocksInUse(), 2u);

        std::vector<std::size_t> order(sizes.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) {
            ASSERT_EQ(FirstMismatch(blocks[i], sizes[i], static_cast<uint32_t>(i + 1)), sizes[i]);
            heap.Free(blocks[i]);
        }
        ExpectEmpty(heap);
        // Only the heap's own block is still counted against kScript.
        EXPECT_EQ(ScriptBlocks(), 1u);

        // Whatever is left at the end goes back with the heap.
        heap.Allocate(10);
        heap.Allocate(1000);
        heap.Allocate(100 * 1024);
        EXPECT_EQ(heap.FallbackBlocks(), 1u);
    }
    EXPECT_EQ(ScriptBlocks(), 0u);
}

TEST_F(ScriptHeapTest, WithoutGlobalMemoryPoolsUseTheBlockAndLuaGetsItsMemoryError)
{
    RefusingAllocator allocator;
    registry.SetAllocator(kScript, &allocator);
    {
        ScriptHeap heap(k64KiB);
        // Refusal starts only after construction, so the heap still got its own block.
        allocator.refuse = true;

        // A 40-byte request belongs to pool 1, but with no chunk to be had the pool gets no cells
        // and the block serves it instead.
        void* cell = heap.Allocate(40);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(heap.Pool(1).cells, 0u);
        EXPECT_EQ(heap.BlocksInUse(), 1u);
        // Larger than the whole heap, with no fallback, the request fails.
        EXPECT_EQ(heap.Allocate(heap.HeapBytes() + 1), nullptr);

        // A move that cannot be had leaves the block to its owner.
        Fill(cell, 40, 9);
        // Under Lua's allocator rules a failed resize returns null and leaves the old block in
        // place, which the pattern check confirms.
        EXPECT_EQ(ScriptHeap::LuaAllocate(&heap, cell, 40, heap.HeapBytes()), nullptr);
        EXPECT_EQ(FirstMismatch(cell, 40, 9), 40u);
        heap.Free(cell);
        ExpectEmpty(heap);

        lua_State* L = NewLuaState(heap);
        ASSERT_NE(L, nullptr);
        // Once both the heap and the fallback are exhausted, Lua reports its own memory error
        // rather than crashing.
        EXPECT_EQ(RunChunk(L, "local t = {} for i = 1, 100000 do t[i] = 'x' .. i end"), LUA_ERRMEM);
        lua_close(L);
        // Closing the state frees everything, even after a run that failed for lack of memory.
        ExpectEmpty(heap);
        allocator.refuse = false;
    }
    registry.SetAllocator(kScript, nullptr);
}

TEST_F(ScriptHeapTest, LuaStateRunsOnTheHeapAndGivesEverythingBack)
{
    for (uint32_t heapSize : {ScriptHeap::kDefaultSize, k64KiB}) {
        SCOPED_TRACE(heapSize);
        ScriptHeap heap(heapSize);
        const std::size_t initial = heap.FreeBytes();

        lua_State* L = NewLuaState(heap);
        ASSERT_NE(L, nullptr);
        ASSERT_EQ(RunChunk(L, kSettingsChunk), 0) << lua_tostring(L, -1);
        // 400 settings, 400 lines, and a string of 9 + 180 + 303 = 492 digits for the numbers 1 to
        // 200.
        EXPECT_STREQ(lua_tostring(L, -1), "400:400:492");
        // The low-water mark shows that Lua really ran on this heap.
        EXPECT_LT(heap.LowestFreeBytes(), initial);
        if (heapSize == ScriptHeap::kDefaultSize) {
            EXPECT_EQ(heap.FallbackBlocks(), 0u) << "a settings file fits the default heap";
        }
        lua_close(L);

        // After lua_close the free bytes are back to exactly where they were before the state was
        // created.
        EXPECT_EQ(heap.FreeBytes(), initial);
        ExpectEmpty(heap);
    }
}
