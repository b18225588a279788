/*
 * Manages one caller-supplied memory region as a first-fit heap of aligned blocks, each led by a
 * header holding its size, its predecessor's size and free-list links stored as offsets. Allocate
 * walks the free list from its head and splits off any usable tail. Release merges the block with
 * free neighbours on both sides, then pushes the result to the head of the list. freeBytes_,
 * blocksInUse_ and largestBound_ summarize the region, and CheckIntegrity re-derives them by
 * walking every block.
 */
#include "script/FirstfitAllocater.h"

#include <algorithm>
#include <new>

namespace Mirev::Memory {

namespace {

constexpr uint32_t kInUse = 1;
// A remainder smaller than a header and 16 payload bytes stays with the block.
constexpr uint32_t kSmallestBlock = FirstfitAllocater::kHeaderSize + 16;
// Offsets and sizes are 32-bit, so a region is capped at the largest 32-bit multiple of 16.
constexpr uint32_t kLargestRegion = UINT32_MAX & ~uint32_t{15};

}  // namespace

// Sizes are of whole blocks, header included, and multiples of 16, which
// leaves bit 0 of `size` free for the in-use mark. The free-list links are
// offsets in the header, so they stay valid however the payload is used.
struct FirstfitAllocater::Header {
    uint32_t size;
    uint32_t prevSize;  // 0 for the first block
    uint32_t nextFree;
    uint32_t prevFree;

    uint32_t Size() const { return size & ~kInUse; }
    bool InUse() const { return (size & kInUse) != 0; }
};

FirstfitAllocater::FirstfitAllocater(void* region, std::size_t size)
{
    static_assert(sizeof(Header) == kHeaderSize);
    if (!region)
        return;
    const auto address = reinterpret_cast<uintptr_t>(region);
    // Bytes up to the next aligned address: with an alignment of 16, an address 5 past a boundary
    // skips 11, and an aligned address skips 0 because of the outer modulo.
    const std::size_t skip = (kAlignment - address % kAlignment) % kAlignment;
    if (size < skip + kSmallestBlock)
        return;
    base_ = static_cast<char*>(region) + skip;
    size_ = static_cast<uint32_t>(std::min<std::size_t>(size - skip, kLargestRegion) & ~(kAlignment - 1));
    // The region starts as one free block spanning all of it, with no predecessor.
    Header* whole = new (base_) Header{size_, 0, kNone, kNone};
    PushFree(whole, 0);
    freeBytes_ = lowestFreeBytes_ = Capacity();
    // largestBound_ is never below the largest free block, so Allocate can refuse a request that
    // cannot fit without scanning.
    largestBound_ = size_;
    PoisonMemory(base_ + kHeaderSize, Capacity());
}

FirstfitAllocater::Header* FirstfitAllocater::At(uint32_t offset) const
{
    return std::launder(reinterpret_cast<Header*>(base_ + offset));
}

void FirstfitAllocater::Unlink(Header* block)
{
    if (block->prevFree != kNone)
        At(block->prevFree)->nextFree = block->nextFree;
    else
        freeHead_ = block->nextFree;
    if (block->nextFree != kNone)
        At(block->nextFree)->prevFree = block->prevFree;
}

void FirstfitAllocater::PushFree(Header* block, uint32_t offset)
{
    block->prevFree = kNone;
    block->nextFree = freeHead_;
    if (freeHead_ != kNone)
        At(freeHead_)->prevFree = offset;
    freeHead_ = offset;
}

void* FirstfitAllocater::Allocate(std::size_t size)
{
    if (size == 0 || size > Capacity())
        return nullptr;
    // The payload is rounded up to the alignment, then a header is added. A 20-byte request rounds
    // to 32, and the 16-byte header makes it 48.
    const std::size_t need = ((size + kAlignment - 1) & ~(kAlignment - 1)) + kHeaderSize;
    if (need > largestBound_)
        return nullptr;

    uint32_t offset = freeHead_;
    uint32_t largestSeen = 0;
    // First fit: the first free block that is large enough wins, while the sizes of the smaller
    // blocks passed are remembered.
    while (offset != kNone && At(offset)->size < need) {
        largestSeen = std::max(largestSeen, At(offset)->size);
        offset = At(offset)->nextFree;
    }
    if (offset == kNone) {
        // The whole list was seen: now the bound is exact.
        largestBound_ = largestSeen;
        return nullptr;
    }

    Header* block = At(offset);
    const auto taken = static_cast<uint32_t>(need);
    const uint32_t rest = block->size - taken;
    // With a need of 48, a 96-byte block leaves 48, which is enough for its own block. A 64-byte
    // block would leave only 16 and is handed out whole.
    if (rest >= kSmallestBlock) {
        // The tail stays free and takes the block's place in the free list.
        const uint32_t tailOffset = offset + taken;
        UnpoisonMemory(base_ + tailOffset, kHeaderSize);
        Header* tail = new (base_ + tailOffset) Header{rest, taken, block->nextFree, block->prevFree};
        if (tail->prevFree != kNone)
            At(tail->prevFree)->nextFree = tailOffset;
        else
            freeHead_ = tailOffset;
        if (tail->nextFree != kNone)
            At(tail->nextFree)->prevFree = tailOffset;
        // The block after the tail must learn its new predecessor size, or Release would step back
        // to the wrong neighbour.
        if (tailOffset + rest < size_)
            At(tailOffset + rest)->prevSize = rest;
        block->size = taken;
        // The free payload shrinks by the whole taken block, since the tail's header takes over
        // the role of the old one.
        freeBytes_ -= taken;
    } else {
        Unlink(block);
        freeBytes_ -= block->size - kHeaderSize;
    }
    // Sizes stay multiples of 16, so bit 0 never overlaps a size bit.
    block->size |= kInUse;
    block->nextFree = block->prevFree = kNone;
    ++blocksInUse_;
    lowestFreeBytes_ = std::min(lowestFreeBytes_, freeBytes_);

    char* payload = base_ + offset + kHeaderSize;
    UnpoisonMemory(payload, size);
    return payload;
}

void FirstfitAllocater::Release(void* block)
{
    if (!block)
        return;
    auto offset = static_cast<uint32_t>(static_cast<char*>(block) - base_ - kHeaderSize);
    Header* merged = At(offset);
    uint32_t size = merged->Size();
    merged->size = size;
    --blocksInUse_;
    freeBytes_ += size - kHeaderSize;

    if (offset + size < size_) {
        Header* next = At(offset + size);
        if (!next->InUse()) {
            Unlink(next);
            size += next->size;
            // Absorbing a neighbour frees its header too, so those bytes become payload.
            freeBytes_ += kHeaderSize;
        }
    }
    // A prevSize of 0 marks the first block, which has no left neighbour.
    if (merged->prevSize != 0) {
        const uint32_t prevOffset = offset - merged->prevSize;
        Header* prev = At(prevOffset);
        if (!prev->InUse()) {
            Unlink(prev);
            size += prev->size;
            freeBytes_ += kHeaderSize;
            offset = prevOffset;
            merged = prev;
        }
    }
    merged->size = size;
    if (offset + size < size_)
        At(offset + size)->prevSize = size;
    PushFree(merged, offset);
    // Merging only grows free space, so the bound rises to cover the merged block.
    largestBound_ = std::max(largestBound_, size);
    PoisonMemory(base_ + offset + kHeaderSize, size - kHeaderSize);
}

std::size_t FirstfitAllocater::BlockSize(const void* block) const
{
    const auto offset = static_cast<uint32_t>(static_cast<const char*>(block) - base_ - kHeaderSize);
    return At(offset)->Size() - kHeaderSize;
}

bool FirstfitAllocater::Owns(const void* block) const
{
    const auto* at = static_cast<const char*>(block);
    return base_ && at >= base_ + kHeaderSize && at < base_ + size_;
}

std::size_t FirstfitAllocater::LargestFreeBlock() const
{
    uint32_t largest = 0;
    for (uint32_t offset = freeHead_; offset != kNone; offset = At(offset)->nextFree)
        largest = std::max(largest, At(offset)->size);
    // The full scan gives an exact value, which also tightens largestBound_ for later Allocate
    // calls.
    largestBound_ = largest;
    return largest == 0 ? 0 : largest - kHeaderSize;
}

bool FirstfitAllocater::CheckIntegrity() const
{
    std::size_t freeBlocks = 0, freePayload = 0, used = 0;
    uint32_t prevSize = 0, largestFree = 0;
    bool prevFree = false;
    // Steps through the blocks by their sizes from offset 0. It checks each header and that no two
    // free blocks are adjacent, since Release always merges them.
    for (uint32_t offset = 0; offset < size_;) {
        const Header* block = At(offset);
        const uint32_t size = block->Size();
        const bool isFree = !block->InUse();
        if (size < kSmallestBlock || size % kAlignment != 0 || size > size_ - offset)
            return false;
        if (block->prevSize != prevSize || (isFree && prevFree))
            return false;
        if (isFree) {
            ++freeBlocks;
            freePayload += size - kHeaderSize;
            largestFree = std::max(largestFree, size);
        } else {
            ++used;
        }
        prevSize = size;
        prevFree = isFree;
        offset += size;
    }
    if (freePayload != freeBytes_ || used != blocksInUse_ || largestBound_ < largestFree)
        return false;

    // Then walks the free list, checking the back links and that it holds exactly the free blocks
    // counted above. The count cap stops a list that loops.
    std::size_t listed = 0;
    uint32_t before = kNone;
    for (uint32_t offset = freeHead_; offset != kNone; offset = At(offset)->nextFree) {
        const Header* block = At(offset);
        if (offset >= size_ || block->InUse() || block->prevFree != before || ++listed > freeBlocks)
            return false;
        before = offset;
    }
    return listed == freeBlocks;
}

}  // namespace Mirev::Memory
