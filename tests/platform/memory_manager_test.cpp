// Storage moves and is handed on from block to block: each case writes through one block
// and then reads the same one grown, or a later block over the same storage. A grown
// block must keep every byte it held, and, with the test pattern on (as in every test),
// show the pattern wherever it did not write: a byte that a caller could read without
// having written it and that escaped the pattern would hide a caller's fault.
#include <gtest/gtest.h>

#include <cstring>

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

TEST(MemoryManager, GrowthKeepsTheBytesAndPatternsTheRestOnEveryPath) {
    MemPoisonBlocks(true);

    // Small storage, grown by the C library.
    Handle small = Filled(1000, 'a');
    ASSERT_NE(small, nullptr);
    SetHandleSize(small, 5000);
    ASSERT_EQ(GetHandleSize(small), 5000);
    EXPECT_TRUE(Holds(small, 0, 1000, 'a'));
    EXPECT_TRUE(Holds(small, 1000, 5001, kPattern));
    DisposeHandle(small);

    // Written, then shrunk before disposal: its storage is handed on whole, patterned.
    Handle shrunk = Filled(40 * kMiB, 'x');
    ASSERT_NE(shrunk, nullptr);
    SetHandleSize(shrunk, 5 * kMiB);
    const Ptr kept = *shrunk;
    DisposeHandle(shrunk);
    Handle next = NewHandle(20 * kMiB);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*next, kept);  // the storage was handed on
    EXPECT_TRUE(Holds(next, 0, 20 * kMiB + 1, kPattern));
    // Grown within its room, over bytes that the earlier block wrote.
    memset(*next, 'n', 20 * kMiB);
    SetHandleSize(next, 20 * kMiB + 1);
    ASSERT_EQ(GetHandleSize(next), 40 * kMiB);
    EXPECT_EQ(*next, kept);
    EXPECT_TRUE(Holds(next, 0, 20 * kMiB, 'n'));
    EXPECT_TRUE(Holds(next, 20 * kMiB, 40 * kMiB + 1, kPattern));
    DisposeHandle(next);

    // Grown past its room: its pages move to a longer mapping (the spare held elsewhere,
    // so that the block is fresh storage of its own size).
    Handle holder = NewHandle(8 * kMiB);
    ASSERT_NE(holder, nullptr);
    Handle grown = NewHandle(5 * kMiB);
    ASSERT_NE(grown, nullptr);
    memset(*grown, 'z', 5 * kMiB);
    SetHandleSize(grown, 5 * kMiB + 1);
    ASSERT_EQ(GetHandleSize(grown), 10 * kMiB);
    EXPECT_TRUE(Holds(grown, 0, 5 * kMiB, 'z'));
    EXPECT_TRUE(Holds(grown, 5 * kMiB, 10 * kMiB + 1, kPattern));
    DisposeHandle(grown);
    DisposeHandle(holder);

    // A block far smaller than the spare takes it, and grows within it where it lies.
    Handle big = Filled(64 * kMiB, 'b');
    ASSERT_NE(big, nullptr);
    const Ptr bigStorage = *big;
    DisposeHandle(big);
    Handle start = Filled(4 * kMiB, 's');
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(*start, bigStorage);
    SetHandleSize(start, 32 * kMiB);
    EXPECT_EQ(*start, bigStorage);
    EXPECT_TRUE(Holds(start, 0, 4 * kMiB, 's'));
    EXPECT_TRUE(Holds(start, 4 * kMiB, 32 * kMiB + 1, kPattern));
    DisposeHandle(start);

    // A small block growing large moves into the storage of a disposed one.
    small = Filled(3 * kMiB, 'y');
    ASSERT_NE(small, nullptr);
    Handle large = Filled(12 * kMiB, 'x');
    ASSERT_NE(large, nullptr);
    const Ptr spare = *large;
    DisposeHandle(large);
    SetHandleSize(small, 3 * kMiB + 1);
    ASSERT_EQ(GetHandleSize(small), 6 * kMiB);
    EXPECT_EQ(*small, spare);
    EXPECT_TRUE(Holds(small, 0, 3 * kMiB, 'y'));
    EXPECT_TRUE(Holds(small, 3 * kMiB, 6 * kMiB + 1, kPattern));
    DisposeHandle(small);
    EXPECT_EQ(MemLiveBlocks(), 0);
}
