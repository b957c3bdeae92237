// Large storage keeps a mark of how far any block may have written into it, and clears
// only below it. Each case writes through one block and then reads a later block (or the
// same one grown) over the same storage, which must show zeros wherever that block did
// not write: a mark left too low shows the old bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory_manager.h"

namespace {

constexpr int32_t kMiB = 1 << 20;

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

TEST(MemoryManager, StorageHandedOnReadsAsZeroWhereverABlockHadWritten) {
    // Written, then shrunk before disposal: the bytes past its last size are still there.
    Handle shrunk = Filled(40 * kMiB, 'x');
    ASSERT_NE(shrunk, nullptr);
    SetHandleSize(shrunk, 5 * kMiB);
    const Ptr kept = *shrunk;
    DisposeHandle(shrunk);
    Handle next = NewHandle(24 * kMiB);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*next, kept);  // the storage was handed on
    EXPECT_TRUE(Holds(next, 0, 24 * kMiB + 1, 0));
    DisposeHandle(next);

    // Written only after growing past its room (its pages moved to a longer mapping).
    Handle grown = NewHandle(5 * kMiB);
    ASSERT_NE(grown, nullptr);
    memset(*grown, 'z', 5 * kMiB);
    SetHandleSize(grown, 5 * kMiB + 1);
    ASSERT_EQ(GetHandleSize(grown), 10 * kMiB);
    EXPECT_TRUE(Holds(grown, 0, 5 * kMiB, 'z'));
    EXPECT_TRUE(Holds(grown, 5 * kMiB, 10 * kMiB + 1, 0));
    memset(*grown, 'x', 10 * kMiB);
    const Ptr moved = *grown;
    DisposeHandle(grown);
    next = NewHandle(8 * kMiB);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*next, moved);
    EXPECT_TRUE(Holds(next, 0, 8 * kMiB + 1, 0));
    DisposeHandle(next);

    // A small block growing large moves into the storage of a disposed one.
    Handle small = Filled(3 * kMiB, 'y');
    ASSERT_NE(small, nullptr);
    Handle large = Filled(12 * kMiB, 'x');
    ASSERT_NE(large, nullptr);
    const Ptr spare = *large;
    DisposeHandle(large);
    SetHandleSize(small, 3 * kMiB + 1);
    ASSERT_EQ(GetHandleSize(small), 6 * kMiB);
    EXPECT_EQ(*small, spare);
    EXPECT_TRUE(Holds(small, 0, 3 * kMiB, 'y'));
    EXPECT_TRUE(Holds(small, 3 * kMiB, 6 * kMiB + 1, 0));
    DisposeHandle(small);
    EXPECT_EQ(MemLiveBlocks(), 0);
}
