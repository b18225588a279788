/*
 * Serves Lua's allocations from three tiers. Requests up to the largest cell size go to size-class
 * pools of cells carved from doubling chunks. The rest, and any request a pool cannot serve, go to
 * block_ over one region allocated at construction. Whatever block_ refuses gets a separately
 * allocated fallback block with a linked header. Free finds the tier by address, and LuaAllocate
 * keeps luaBytes_ against an optional limit.
 */
#include "script/ScriptHeap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "foundation/Memory/MemoryCategory.h"
#include "foundation/Memory/MemoryManager.h"

namespace Mirev::Script {

using Memory::PoisonMemory;
using Memory::UnpoisonMemory;

namespace {

constexpr std::array<uint32_t, ScriptHeap::kPoolCount> kCellSizes = {32, 48, 80, 128, 160, 256};

// The pool for a request of up to 256 bytes, by the request in 16-byte steps.
constexpr auto kPoolBySteps = [] {
    // Each entry is the first pool whose cells hold steps*16 bytes. A 50-byte request rounds to 4
    // steps, which is 64 bytes, and maps to the 80-byte pool.
    std::array<int, ScriptHeap::kLargestCell / 16 + 1> pools{};
    for (std::size_t steps = 0; steps < pools.size(); ++steps) {
        int pool = 0;
        while (kCellSizes[static_cast<std::size_t>(pool)] < steps * 16)
            ++pool;
        pools[steps] = pool;
    }
    return pools;
}();

// The first chunk of a pool holds 32 cells, every further one twice as many.
std::size_t ChunkCells(std::size_t chunk)
{
    // Chunk 3 holds 256 cells, for example, and a 32-byte pool's first chunk is 1024 bytes.
    return std::size_t{32} << chunk;
}

}  // namespace

// Fallback blocks are chained so the destructor can return any Lua left behind.
struct alignas(16) ScriptHeap::FallbackHeader {
    FallbackHeader* prev;
    FallbackHeader* next;
    std::size_t size;
};

ScriptHeap::ScriptHeap(uint32_t heapSize)
    : region_(Memory::Allocate(Memory::kScript, heapSize)),
      regionSize_(region_ ? heapSize : 0),
      block_(region_, regionSize_)
{
    for (int i = 0; i < kPoolCount; ++i)
        pools_[i].cellSize = pools_[i].counters.cellSize = kCellSizes[static_cast<std::size_t>(i)];
}

ScriptHeap::~ScriptHeap()
{
    while (fallbackList_) {
        FallbackHeader* header = fallbackList_;
        fallbackList_ = header->next;
        Memory::Release(Memory::kScript, header);
    }
    for (int i = 0; i < chunkCount_; ++i) {
        UnpoisonMemory(chunks_[i].begin, static_cast<std::size_t>(chunks_[i].end - chunks_[i].begin));
        Memory::Release(Memory::kScript, chunks_[i].begin);
    }
    UnpoisonMemory(region_, regionSize_);
    Memory::Release(Memory::kScript, region_);
}

void* ScriptHeap::Allocate(std::size_t size)
{
    if (size == 0)
        return nullptr;
    if (size <= kLargestCell) {
        CellPool& pool = pools_[kPoolBySteps[(size + 15) / 16]];
        if (void* cell = AllocateCell(pool)) {
            // Only the requested bytes are unpoisoned; the rest of the cell stays poisoned.
            UnpoisonMemory(cell, std::min<std::size_t>(size, pool.cellSize));
            return cell;
        }
    }
    if (void* block = block_.Allocate(size))
        return block;
    return AllocateFallback(size);
}

void ScriptHeap::Free(void* block)
{
    if (!block)
        return;
    // Any address that is neither in the region nor in a chunk is taken as a fallback block with
    // its header just before it.
    if (block_.Owns(block))
        block_.Release(block);
    else if (const Chunk* chunk = FindChunk(block))
        FreeCell(pools_[chunk->pool], block);
    else
        FreeFallback(block);
}

void* ScriptHeap::LuaAllocate(void* heap, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* self = static_cast<ScriptHeap*>(heap);
    // A null block holds nothing, so the size passed with it is treated as zero.
    if (!block)
        oldSize = 0;
    if (newSize == 0) {
        self->Free(block);
        self->luaBytes_ -= oldSize;
        return nullptr;
    }
    // Shrinking keeps the block where it is, even a cell in a larger pool, and only lowers the
    // count.
    if (newSize <= oldSize) {
        self->luaBytes_ -= oldSize - newSize;
        return block;
    }
    // Only growth is checked. With a limit of 1000 and 900 bytes counted, growing a block from 50
    // to 200 asks for 150 more than the 100 left, so it fails.
    if (self->luaLimit_ != 0 && self->limitApplies_ && newSize - oldSize > self->luaLimit_ - std::min(self->luaBytes_, self->luaLimit_))
        return nullptr;
    // On failure the old block must stay as it is: Lua still owns it.
    void* grown = self->Allocate(newSize);
    if (!grown)
        return nullptr;
    if (block) {
        std::memcpy(grown, block, oldSize);
        self->Free(block);
    }
    self->luaBytes_ += newSize - oldSize;
    return grown;
}

ScriptHeap::PoolCounters ScriptHeap::Pool(int index) const
{
    return index >= 0 && index < kPoolCount ? pools_[index].counters : PoolCounters{};
}

void* ScriptHeap::AllocateCell(CellPool& pool)
{
    // A freed cell holds the next free cell's address in its first bytes, and these are unpoisoned
    // only while being read.
    void* cell = pool.freeCells;
    if (cell) {
        UnpoisonMemory(cell, sizeof(void*));
        std::memcpy(&pool.freeCells, cell, sizeof(void*));
        PoisonMemory(cell, sizeof(void*));
    } else {
        if (pool.unused == pool.unusedEnd && !NextChunk(pool))
            return nullptr;
        cell = pool.unused;
        pool.unused += pool.cellSize;
    }
    ++pool.counters.cellsInUse;
    return cell;
}

bool ScriptHeap::NextChunk(CellPool& pool)
{
    // A null unused pointer means no chunk has been used since construction or a pool reset, so
    // bump allocation restarts at chunk 0 and reuses chunks already grown.
    const std::size_t next = pool.unused ? pool.unusedChunk + 1 : 0;
    if (next == pool.counters.chunks && !Grow(pool))
        return false;
    pool.unusedChunk = next;
    pool.unused = pool.chunks[next];
    pool.unusedEnd = pool.unused + ChunkCells(next) * pool.cellSize;
    return true;
}

bool ScriptHeap::Grow(CellPool& pool)
{
    const std::size_t index = pool.counters.chunks;
    if (index == std::size_t{kMaxChunksPerPool})
        return false;
    const std::size_t bytes = ChunkCells(index) * pool.cellSize;
    auto* chunk = static_cast<char*>(Memory::Allocate(Memory::kScript, bytes));
    if (!chunk)
        return false;
    PoisonMemory(chunk, bytes);

    // chunks_ is kept sorted by start address so FindChunk can binary search it; the new chunk is
    // shifted in at its place.
    Chunk* at = std::upper_bound(chunks_, chunks_ + chunkCount_, chunk,
                                 [](const char* address, const Chunk& c) { return address < c.begin; });
    std::move_backward(at, chunks_ + chunkCount_, chunks_ + chunkCount_ + 1);
    *at = Chunk{chunk, chunk + bytes, static_cast<int>(&pool - pools_)};
    ++chunkCount_;

    pool.chunks[index] = chunk;
    pool.counters.cells += ChunkCells(index);
    pool.counters.chunks += 1;
    return true;
}

void ScriptHeap::FreeCell(CellPool& pool, void* cell)
{
    PoisonMemory(cell, pool.cellSize);
    // When the last cell comes back, the whole pool resets: the free list is dropped and bump
    // allocation restarts over the chunks it already has, and none of them is released.
    if (--pool.counters.cellsInUse == 0) {
        pool.freeCells = nullptr;
        pool.unused = pool.unusedEnd = nullptr;  // NextChunk starts at the first chunk
        return;
    }
    UnpoisonMemory(cell, sizeof(void*));
    std::memcpy(cell, &pool.freeCells, sizeof(void*));
    PoisonMemory(cell, sizeof(void*));
    pool.freeCells = cell;
}

const ScriptHeap::Chunk* ScriptHeap::FindChunk(const void* block) const
{
    const auto* address = static_cast<const char*>(block);
    const Chunk* after = std::upper_bound(chunks_, chunks_ + chunkCount_, address,
                                          [](const char* a, const Chunk& c) { return a < c.begin; });
    if (after == chunks_)
        return nullptr;
    const Chunk* chunk = after - 1;
    // upper_bound gives the first chunk starting after the address, so only the one before it can
    // contain it.
    return address < chunk->end ? chunk : nullptr;
}

void* ScriptHeap::AllocateFallback(std::size_t size)
{
    if (size > SIZE_MAX - sizeof(FallbackHeader))
        return nullptr;
    void* raw = Memory::Allocate(Memory::kScript, sizeof(FallbackHeader) + size);
    if (!raw)
        return nullptr;
    auto* header = new (raw) FallbackHeader{nullptr, fallbackList_, size};
    if (fallbackList_)
        fallbackList_->prev = header;
    fallbackList_ = header;
    ++fallbackBlocks_;
    fallbackBytes_ += size;
    // alignas(16) makes the header size a multiple of 16, so the block after it keeps the raw
    // allocation's alignment.
    return header + 1;
}

void ScriptHeap::FreeFallback(void* block)
{
    FallbackHeader* header = static_cast<FallbackHeader*>(block) - 1;
    if (header->prev)
        header->prev->next = header->next;
    else
        fallbackList_ = header->next;
    if (header->next)
        header->next->prev = header->prev;
    --fallbackBlocks_;
    fallbackBytes_ -= header->size;
    Memory::Release(Memory::kScript, header);
}

}  // namespace Mirev::Script
