// The Memory Manager's contract: a block holds at least what was asked, growth keeps
// every byte held and costs amortised constant time per byte, a locked block never moves,
// and, with the test pattern on (as in every test), storage a caller never wrote reads as
// the pattern, even where it is storage that an earlier block wrote. A byte that escaped
// the pattern would hide a caller who reads what it never wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/memory_manager.h"

namespace {

constexpr int32_t kMiB = 1 << 20;
constexpr char kPattern = static_cast<char>(0xA5);

Handle Filled(int32_t size, char byte) {
    Handle h = NewHandle(size);
    if (h != nullptr) memset(*h, byte, static_cast<size_t>(size));
    return h;
}

// Whether bytes [from, to) of the block are all byte.
bool Holds(Handle h, int32_t from, int32_t to, char byte) {
    for (int32_t i = from; i < to; ++i) {
        if ((*h)[i] != byte) return false;
    }
    return true;
}

}  // namespace

TEST(MemoryManager, SizesAskedForAreHeldAndLockedBlocksStay) {
    Handle h = NewHandle(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 10);
    for (int32_t size : {11, 100, 5000, 5}) {
        SetHandleSize(h, size);
        EXPECT_GE(GetHandleSize(h), size);
        if (size < 10) {
            EXPECT_EQ(GetHandleSize(h), size);  // shrinking is exact
        }
    }
    HLock(h);
    SetHandleSize(h, 100000);  // a locked block cannot move
    EXPECT_EQ(GetHandleSize(h), 5);
    HUnlock(h);
    SetHandleSize(h, -1);
    EXPECT_EQ(GetHandleSize(h), 5);
    DisposeHandle(h);
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// A caller that grows a block one byte at a time, as output written a unit at a time
// does, asks the system for storage only a logarithmic number of times.
TEST(MemoryManager, GrowthInSmallStepsTakesFewRequests) {
    Handle h = NewHandle(0);
    ASSERT_NE(h, nullptr);
    const int32_t requests = MemRequests();
    for (int32_t size = 1; size <= kMiB; ++size) {
        if (GetHandleSize(h) < size) SetHandleSize(h, size);
        ASSERT_GE(GetHandleSize(h), size);
    }
    EXPECT_LE(MemRequests() - requests, 2 * 21);
    DisposeHandle(h);
}

TEST(MemoryManager, GrowthKeepsTheBytesAndPatternsTheRestOnEveryPath) {
    struct Case {
        const char *name;
        int32_t written;  // bytes written before growth
        int32_t shrunk;   // the size the block is shrunk to before growth (0: none)
        int32_t grown;
    };
    // Small storage, storage the C library maps on its own, small storage growing into a
    // mapping, and a block shrunk before it grows again over bytes it wrote.
    const Case cases[] = {
        {"small", 1000, 0, 5000},
        {"large", 5 * kMiB, 0, 5 * kMiB + 1},
        {"small into large", 3000, 0, 40 * kMiB},
        {"shrunk, then grown over written bytes", 48 * kMiB, 8 * kMiB, 9 * kMiB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Handle h = Filled(c.written, 'w');
        ASSERT_NE(h, nullptr);
        const int32_t kept = c.shrunk != 0 ? c.shrunk : c.written;
        if (c.shrunk != 0) SetHandleSize(h, c.shrunk);
        SetHandleSize(h, c.grown);
        const int32_t held = GetHandleSize(h);
        ASSERT_GE(held, c.grown);
        EXPECT_TRUE(Holds(h, 0, kept, 'w'));
        EXPECT_TRUE(Holds(h, kept, held + 1, kPattern));
        DisposeHandle(h);
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// The C library hands freed storage to the next block; the pattern must cover it all.
TEST(MemoryManager, StorageOfADisposedBlockReadsAsNewStorage) {
    for (int32_t size : {40 * kMiB, 24 * kMiB, 5 * kMiB, 100}) {
        SCOPED_TRACE(size);
        DisposeHandle(Filled(40 * kMiB, 'x'));
        Handle h = NewHandle(size);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(Holds(h, 0, size + 1, kPattern));
        DisposeHandle(h);
    }
    Handle moving = Filled(3 * kMiB, 'y');
    ASSERT_NE(moving, nullptr);
    DisposeHandle(Filled(64 * kMiB, 'x'));
    SetHandleSize(moving, 21 * kMiB);
    ASSERT_GE(GetHandleSize(moving), 21 * kMiB);
    EXPECT_TRUE(Holds(moving, 0, 3 * kMiB, 'y'));
    EXPECT_TRUE(Holds(moving, 3 * kMiB, GetHandleSize(moving) + 1, kPattern));
    DisposeHandle(moving);
    EXPECT_EQ(MemLiveBlocks(), 0);
}
