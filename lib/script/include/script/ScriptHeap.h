#pragma once

#include <cstddef>
#include <cstdint>

#include "script/FirstfitAllocater.h"

namespace Mirev::Script {

// All memory of the settings scripts' Lua state. Requests of up to 256 bytes
// take a cell from six pools of fixed-size cells, larger ones come first-fit
// from one block taken at construction, and what the block cannot hold comes
// from the global allocator. Everything is in memory category "Script".
//
// Single-threaded: one heap serves one Lua state, and nothing here locks.
class ScriptHeap {
public:
    static constexpr uint32_t kDefaultSize = 0x600000;
    static constexpr int kPoolCount = 6;
    static constexpr std::size_t kLargestCell = 256;

    struct PoolCounters {
        std::size_t cellSize = 0;
        std::size_t cells = 0;
        std::size_t cellsInUse = 0;
        std::size_t chunks = 0;
    };

    explicit ScriptHeap(uint32_t heapSize = kDefaultSize);
    ~ScriptHeap();
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    // 16-byte aligned; nothing for 0 bytes or when no memory is left.
    void* Allocate(std::size_t size);
    void Free(void* block);

    // A lua_Alloc with the heap as its user data. Blocks never shrink: a
    // smaller size keeps the block, a larger one moves it.
    static void* LuaAllocate(void* heap, void* block, std::size_t oldSize, std::size_t newSize);

    // Bytes Lua holds, as Lua counts them. While a limit is set (0: none) and
    // applies, a request that would take Lua past it fails, which Lua raises
    // as a memory error. Shrinking and freeing never fail.
    std::size_t LuaBytes() const { return luaBytes_; }
    void SetLuaLimit(std::size_t bytes) { luaLimit_ = bytes; }
    // Native code called from a script must not meet a Lua error, so the limit
    // is off while it runs; the previous setting is returned.
    bool ApplyLuaLimit(bool apply)
    {
        const bool previous = limitApplies_;
        limitApplies_ = apply;
        return previous;
    }

    // Payload bytes of the block: free now, in the largest free piece, fewest
    // ever free, and all of it while empty.
    std::size_t FreeBytes() const { return block_.FreeBytes(); }
    std::size_t LargestFreeBlock() const { return block_.LargestFreeBlock(); }
    std::size_t LowestFreeBytes() const { return block_.LowestFreeBytes(); }
    std::size_t HeapBytes() const { return block_.Capacity(); }
    std::size_t BlocksInUse() const { return block_.BlocksInUse(); }

    PoolCounters Pool(int index) const;

    // Blocks handed out by the global allocator because the block was full.
    std::size_t FallbackBlocks() const { return fallbackBlocks_; }
    std::size_t FallbackBytes() const { return fallbackBytes_; }

    bool CheckIntegrity() const { return block_.CheckIntegrity(); }

private:
    // Chunks double in size, so a pool never needs many.
    static constexpr int kMaxChunksPerPool = 24;
    static constexpr int kMaxChunks = kPoolCount * kMaxChunksPerPool;

    // Cells are handed out in address order through the chunks (oldest chunk
    // first) and then from the free list. A pool that empties, as all do when
    // Lua closes, starts again from its first chunk, so the next state finds
    // its objects close together.
    struct CellPool {
        uint32_t cellSize = 0;
        void* freeCells = nullptr;  // each free cell starts with the next one's address
        char* unused = nullptr;     // cells of chunk `unusedChunk` never handed out
        char* unusedEnd = nullptr;
        std::size_t unusedChunk = 0;
        char* chunks[kMaxChunksPerPool] = {};  // in the order they were taken
        PoolCounters counters;
    };
    struct Chunk {
        char* begin;
        char* end;
        int pool;
    };
    struct FallbackHeader;

    void* AllocateCell(CellPool& pool);
    bool NextChunk(CellPool& pool);
    bool Grow(CellPool& pool);
    void FreeCell(CellPool& pool, void* cell);
    const Chunk* FindChunk(const void* block) const;
    void* AllocateFallback(std::size_t size);
    void FreeFallback(void* block);

    void* region_ = nullptr;
    uint32_t regionSize_ = 0;
    Memory::FirstfitAllocater block_;
    CellPool pools_[kPoolCount];
    Chunk chunks_[kMaxChunks] = {};  // sorted by address
    int chunkCount_ = 0;
    FallbackHeader* fallbackList_ = nullptr;
    std::size_t fallbackBlocks_ = 0;
    std::size_t fallbackBytes_ = 0;
    std::size_t luaBytes_ = 0;
    std::size_t luaLimit_ = 0;
    bool limitApplies_ = true;
};

}  // namespace Mirev::Script
