// The heap's spare block: a large freed block serves the next large request that it
// fits, however much smaller, without being filled, and never a zero-filled or a small
// one.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"

TEST(Heap, KeepsALargeFreedBlockForTheNextUnfilledRequestThatFitsIt) {
    constexpr size_t kMiB = size_t{1} << 20;
    constexpr size_t kLarge = 40 * kMiB;
    const int32_t live = HeapLiveBlocks();
    auto *a = static_cast<unsigned char *>(HeapAlloc(kLarge));
    ASSERT_NE(a, nullptr);
    memset(a, 0xAB, kLarge);
    HeapFree(a);

    // Zero-filled requests and small ones come fresh.
    auto *zeros = static_cast<unsigned char *>(HeapCalloc(kLarge, 1));
    ASSERT_NE(zeros, nullptr);
    EXPECT_NE(zeros, a);
    EXPECT_EQ(zeros[0] | zeros[kLarge / 2] | zeros[kLarge - 1], 0);
    void *small = HeapAlloc(kMiB);
    EXPECT_NE(small, a);
    HeapFree(small);

    void *again = HeapAlloc(kLarge - 100);
    EXPECT_EQ(again, a);
    EXPECT_EQ(HeapLiveBlocks(), live + 2);
    HeapFree(again);
    HeapFree(zeros);  // now the spare; a goes back to the C library

    // A request far smaller than the spare, but large, takes it too.
    void *big = HeapAlloc(3 * kLarge);
    ASSERT_NE(big, nullptr);
    HeapFree(big);
    void *smaller = HeapAlloc(kLarge - 100);
    EXPECT_EQ(smaller, big);
    HeapFree(smaller);
    EXPECT_EQ(HeapLiveBlocks(), live);
}
