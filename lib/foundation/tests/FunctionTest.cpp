/*
 * Exercises the FxnHolder wrappers of one to three arguments. An empty holder is expected to
 * return a value-initialized result. A holder built from a plain function, a Bind result, a bound
 * member or a lambda forwards its arguments to that callable. Copies of a holder share one
 * callable block, which is counted in the kFunction memory category. The last test installs its
 * own MemoryRegistry so that the block counts it checks come only from its holders, and it
 * uninstalls that registry before returning.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Algorithm/Function.h"
#include "foundation/Memory/MemoryManager.h"

using namespace Mirev::Algorithm;

namespace {

int Twice(int x)
{
    return 2 * x;
}

int Scaled(int factor, int x)
{
    return factor * x;
}

struct Listener {
    bool OnValue(int value)
    {
        last = value;
        // Returns true only for values above 10, so the member holder below yields 1 for 11 and 0
        // for 3.
        return value > 10;
    }
    int last = 0;
};

struct Info {
    int type;
};

}  // namespace

TEST(FxnHolder, EmptyHolderReturnsZeroAndDoesNothing)
{
    FxnHolder1<int, Info> empty;
    EXPECT_TRUE(empty.IsEmpty());
    // Calling an empty holder is allowed, and the test expects zero from it.
    EXPECT_EQ(empty(Info{5}), 0);
    FxnHolder3<int, int, int, int> three;
    EXPECT_EQ(three(1, 2, 3), 0);
}

TEST(FxnHolder, CallsFunctionsAndBindings)
{
    FxnHolder1<int, int> plain(&Twice);
    EXPECT_EQ(plain(21), 42);

    FxnHolder1<int, int> bound1(Bind(&Twice));
    EXPECT_EQ(bound1(4), 8);

    FxnHolder1<int, int> bound2(Bind(&Scaled, 3));
    EXPECT_EQ(bound2(5), 15);

    Listener listener;
    FxnHolder1<int, int> member(Bind(&Listener::OnValue, &listener));
    EXPECT_EQ(member(11), 1);  // bool result widened to int
    EXPECT_EQ(member(3), 0);
    EXPECT_EQ(listener.last, 3);

    FxnHolder2<int, int, int> two([](int a, int b) { return a - b; });
    EXPECT_EQ(two(10, 4), 6);
    FxnHolder3<std::string, std::string, char, int> three(
        [](std::string s, char c, int n) { return s + std::string(static_cast<size_t>(n), c); });
    EXPECT_EQ(three("a", 'b', 3), "abbb");
}

TEST(FxnHolder, CopiesShareOneCallableInTheFunctionCategory)
{
    Mirev::Memory::MemoryRegistry registry;
    registry.EnableStatistics(true);
    Mirev::Memory::MemoryRegistry::Install(&registry);
    {
        int calls = 0;
        FxnHolder1<int, int> original([&calls](int) { return ++calls; });
        FxnHolder1<int, int> copy = original;
        // There are two holders but one block, so the copy shares the original's callable instead
        // of allocating its own.
        EXPECT_EQ(registry.Statistics(Mirev::Memory::kFunction).blocks, 1u);
        original(0);
        copy(0);
        EXPECT_EQ(calls, 2);
        // Emptying the original leaves the shared callable alive through the copy, so its captured
        // counter goes on from 2 to 3.
        original = FxnHolder1<int, int>();
        EXPECT_EQ(copy(0), 3);
    }
    // Both holders have left the scope, so the shared block must have been freed and the count is
    // back to 0.
    EXPECT_EQ(registry.Statistics(Mirev::Memory::kFunction).blocks, 0u);
    Mirev::Memory::MemoryRegistry::Install(nullptr);
}
