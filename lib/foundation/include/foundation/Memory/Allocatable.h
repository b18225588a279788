/*
 * Routes the operator new and delete of every class deriving from Allocatable through the category
 * allocator, so its objects are served and counted in that category; failure throws std::bad_alloc
 * like the ordinary operator new.
 */
#pragma once

#include <cstddef>
#include <new>

#include "foundation/Memory/MemoryManager.h"

namespace Mirev::Memory {

class AllocatableBase {
protected:
    AllocatableBase() = default;
    ~AllocatableBase() = default;
};

// Mix-in giving a class its own operator new and delete in one category.
template <int CategoryIndex>
class Allocatable : public AllocatableBase {
public:
    static void* operator new(std::size_t size) { return AllocateOrThrow(size); }
    static void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
    static void operator delete(void* block) noexcept { Release(CategoryIndex, block); }
    static void operator delete[](void* block) noexcept { Release(CategoryIndex, block); }

protected:
    Allocatable() = default;
    ~Allocatable() = default;

private:
    static void* AllocateOrThrow(std::size_t size)
    {
        // Zero is raised to 1 because Allocate returns nothing for 0 bytes, which would otherwise
        // throw here.
        void* block = Allocate(CategoryIndex, size == 0 ? 1 : size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
};

}  // namespace Mirev::Memory
