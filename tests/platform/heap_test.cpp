// The heap's contract: HeapCalloc's blocks read as zeros even over storage a freed block
// dirtied, every block is counted live until it is freed, and the failure switch counts
// every kind of request.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap.h"

TEST(Heap, ZeroFilledBlocksAreZerosOverDirtiedStorage) {
    constexpr size_t kMiB = size_t{1} << 20;
    const int32_t live = HeapLiveBlocks();
    for (size_t size : {size_t{64}, kMiB, 40 * kMiB}) {
        SCOPED_TRACE(size);
        auto *dirty = static_cast<unsigned char *>(HeapAlloc(size));
        ASSERT_NE(dirty, nullptr);
        memset(dirty, 0xAB, size);
        EXPECT_EQ(HeapLiveBlocks(), live + 1);
        HeapFree(dirty);
        auto *zeros = static_cast<unsigned char *>(HeapCalloc(size, 1));
        ASSERT_NE(zeros, nullptr);
        bool allZero = true;
        for (size_t i = 0; i < size; ++i) allZero &= zeros[i] == 0;
        EXPECT_TRUE(allZero);
        HeapFree(zeros);
        EXPECT_EQ(HeapLiveBlocks(), live);
    }
    const int32_t requests = HeapRequests();
    HeapFailAt(1);
    EXPECT_EQ(HeapAlloc(16), nullptr);
    HeapFailAt(1);
    EXPECT_EQ(HeapCalloc(16, 1), nullptr);
    EXPECT_EQ(HeapRequests() - requests, 2);
    EXPECT_EQ(HeapLiveBlocks(), live);
}
