/*
 * Tests the reference counting of SharedPtr across threads, the order of its assignment, and the
 * weak link of ReferencedObject. Tracked counts its own destructions in a shared atomic. This lets
 * each test check that an object is destroyed exactly once, even when eight threads copy and drop
 * references or four threads release the last ones at the same moment. The last test installs a
 * MemoryRegistry to check that the weak counter block outlives its object until the last WeakPtr
 * goes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "foundation/Memory/MemoryManager.h"
#include "foundation/SmartPointer/ReferencedObject.h"
#include "foundation/SmartPointer/SharedObject.h"

using namespace Mirev::SmartPointer;

namespace {

struct Tracked : SharedObject {
    explicit Tracked(std::atomic<int>* counter) : destroyed(counter) {}
    // Every destruction is counted, so a double release shows up as 2.
    ~Tracked() override { destroyed->fetch_add(1); }
    std::atomic<int>* destroyed;
    // An object can own the next one, which the assignment test uses to make the old target the
    // only holder of the new one.
    SharedPtr<Tracked> next;
};

}  // namespace

TEST(SharedPtr, CopiesAndReleasesFromManyThreadsDestroyOnce)
{
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        auto shared = MakeShared<Tracked>(&destroyed);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([copy = shared] {
                for (int i = 0; i < 20000; ++i) {
                    SharedPtr<Tracked> a = copy;
                    SharedPtr<Tracked> b;
                    b = a;
                    a.Reset();
                }
            });
        // Dropping the main reference while the threads still run lets the final release happen on
        // any of them.
        shared.Reset();
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(destroyed.load(), 1) << "round " << round;
    }
}

TEST(SharedPtr, LastHoldersReleasingTogetherDestroyOnce)
{
    constexpr int kThreads = 4;
    for (int round = 0; round < 500; ++round) {
        std::atomic<int> destroyed{0};
        // All four holders share one object, and the barrier lines the threads up so their Resets
        // race for the last reference.
        std::vector<SharedPtr<Tracked>> holders(kThreads, MakeShared<Tracked>(&destroyed));
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                holders[t].Reset();
            });
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ(destroyed.load(), 1) << "round " << round;
    }
}

TEST(SharedPtr, AssignmentTakesTheNewTargetBeforeReleasingTheOld)
{
    std::atomic<int> destroyed{0};
    auto head = MakeShared<Tracked>(&destroyed);
    head->next = MakeShared<Tracked>(&destroyed);
    // The old head holds the only other reference to the new one.
    head = head->next;
    // Exactly one destruction and a count of 1 show that the new target was taken before the old
    // head, its only other holder, was released.
    EXPECT_EQ(destroyed.load(), 1);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->ReferenceCount(), 1);

    auto& same = head;
    // Self-assignment must not let the count fall to zero on the way.
    head = same;
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(head->ReferenceCount(), 1);
    head.Reset();
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(ReferencedObject, WeakHolderSeesTheObjectGo)
{
    struct Anchored : ReferencedObject {
        int value = 42;
    };
    auto* object = new Anchored;
    WeakPtr<Anchored> weak(object);
    WeakPtr<Anchored> copy = weak;
    ASSERT_EQ(weak.Get(), object);
    EXPECT_EQ(copy.Get()->value, 42);

    // Deleting the object directly, with no SharedPtr involved, must clear every weak holder,
    // copies included.
    delete object;
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_FALSE(copy.IsAlive());
    EXPECT_EQ(WeakPtr<Anchored>().Get(), nullptr);
}

TEST(ReferencedObject, CounterLivesInItsCategoryUntilTheLastWeakHolderGoes)
{
    Mirev::Memory::MemoryRegistry registry;
    registry.EnableStatistics(true);
    Mirev::Memory::MemoryRegistry::Install(&registry);
    {
        auto* object = new ReferencedObject;
        WeakPtr<ReferencedObject> weak(object);
        delete object;
        // The object is gone, yet its counter block stays in kReferencedObject because weak still
        // refers to it.
        EXPECT_EQ(registry.Statistics(Mirev::Memory::kReferencedObject).blocks, 1u);
    }
    // The weak holder has left scope, and with it the last reference to the counter block.
    EXPECT_EQ(registry.Statistics(Mirev::Memory::kReferencedObject).blocks, 0u);
    Mirev::Memory::MemoryRegistry::Install(nullptr);
}
