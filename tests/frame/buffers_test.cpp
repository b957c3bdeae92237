/*
 * Checks the growable byte and UTF-16 buffers and the GrowBlock and BlockRoom arithmetic below
 * them, with a Memory Manager that can be told to refuse a request. A buffer goes through init,
 * appends and one finish, which hands back a host string or nil and frees the block in both cases.
 * Tests read the request counter and the last size asked for, so growth is checked by its numbers
 * as well as by the text produced. The refusal switch and the block count are shared state, which
 * the fixture clears or checks after each test.
 */
#include <cstring>
#include <string>

#include "frame/buffers.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"

// The leak checks run after every test, so a test must finish each buffer it starts and release
// each string it gets, or it fails here even when its own expectations hold.
class BufferTest : public CoreTest {
protected:
    void TearDown() override {
        // Some tests end with a refusal set, so it is cleared before the next test allocates.
        MemFailAt(0);
        EXPECT_EQ(MemLiveBlocks(), 0);
        EXPECT_EQ(devhost::LiveStringCount(), 0u);
        CoreTest::TearDown();
    }
    // Takes the result and releases it.
    static std::string Take(HostString s, uint32_t *encoding = nullptr) {
        // The encoding has to be read before the release below, after which the string is no
        // longer ours.
        if (encoding) *encoding = HostStringEncoding(s);
        std::string bytes = devhost::Bytes(s);
        devhost::Release(s);
        return bytes;
    }
};

TEST_F(BufferTest, FinishWithoutAppendGivesNilAndFreesTheBlock) {
    ByteBuffer b;
    ASSERT_TRUE(ByteBufferInit(&b, 16));
    EXPECT_EQ(MemLiveBlocks(), 1);
    EXPECT_EQ(ByteBufferFinish(&b), nullptr);
    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 0));
    EXPECT_EQ(Utf16BufferFinish(&u), nullptr);
}

// An append needs the used bytes, the new ones and a margin of 4. When that passes the capacity,
// 4096 more is asked for: 6 + 1 + 4 = 11 passes 10, so the request is 11 + 4096 = 4107.
TEST_F(BufferTest, ByteBufferGrowsByTheAppendPlus4100) {
    ByteBuffer b;
    ASSERT_TRUE(ByteBufferInit(&b, 10));
    ByteBufferAppend(&b, "123456", 6);  // needs 10: fits
    EXPECT_EQ(b.capacity, 10);
    ByteBufferAppend(&b, "7", 1);  // needs 11
    EXPECT_EQ(MemLastAskedSize(), 4107);
    // The capacity is taken from the block's real size, which may be larger than the size asked
    // for.
    EXPECT_GE(b.capacity, 4107);
    EXPECT_EQ(b.capacity, GetHandleSize(b.block));
    // Zero and negative lengths must leave the buffer as it was: 7 bytes, then 2, then the zero
    // byte make 10.
    ByteBufferAppend(&b, "x", 0);
    ByteBufferAppend(&b, "x", -5);
    ByteBufferAppend(&b, "89", 2);
    ByteBufferAppendByte(&b, 0);
    EXPECT_EQ(b.used, 10);
    uint32_t encoding = 0;
    // The explicit length keeps the closing zero byte in the comparison; a plain literal would
    // stop before it.
    EXPECT_EQ(Take(ByteBufferFinish(&b), &encoding), std::string("123456789\0", 10));
    EXPECT_EQ(encoding, EncodingUTF8);
}

TEST_F(BufferTest, Utf16BufferGrowsByTheAppendPlus4104) {
    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 0));
    // One unit is 2 bytes and the margin here is 8, so 10 is needed and 10 + 4096 = 4106 is asked
    // for. The finished text comes back as UTF-8, hence two bytes for U+00E9.
    Utf16BufferAppendUnit(&u, 0x00E9);  // needs 10
    EXPECT_EQ(MemLastAskedSize(), 4106);
    EXPECT_EQ(u.count, 1);
    EXPECT_EQ(Take(Utf16BufferFinish(&u)), "\xC3\xA9");
}

TEST_F(BufferTest, EntitiesAreWrittenAsUnits) {
    struct Case {
        const char *name;
        const char *expected;
    };
    // The name is passed bare and the buffer adds the ampersand and semicolon, even round an empty
    // name.
    const Case cases[] = {{"amp", "&amp;"}, {"#39", "&#39;"}, {"", "&;"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Utf16Buffer u;
        ASSERT_TRUE(Utf16BufferInit(&u, 4));
        Utf16BufferAppendEntity(&u, c.name);
        EXPECT_EQ(u.count, static_cast<int32_t>(strlen(c.expected)));
        EXPECT_EQ(Take(Utf16BufferFinish(&u)), c.expected);
    }
}

TEST_F(BufferTest, LongOutputKeepsEveryByteInOrder) {
    ByteBuffer b;
    ASSERT_TRUE(ByteBufferInit(&b, 0));
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        // 7 shares no factor with 256, so every run of 256 appends holds each byte value once,
        // zero included, while the block is regrown many times.
        unsigned char byte = static_cast<unsigned char>(i * 7);
        ByteBufferAppendByte(&b, byte);
        expected.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(Take(ByteBufferFinish(&b)), expected);
}

// Once growth is refused the buffer is dead: its block is freed, later appends do nothing and
// finish gives nil, so a caller can append without checking and never gets a cut-off text.
TEST_F(BufferTest, FailedGrowthThrowsAwayWhatWasCollected) {
    ByteBuffer b;
    ASSERT_TRUE(ByteBufferInit(&b, 8));
    ByteBufferAppend(&b, "abcd", 4);
    MemFailAt(1);
    ByteBufferAppend(&b, "efgh", 4);  // needs 12: growth refused
    EXPECT_EQ(b.block, nullptr);
    EXPECT_EQ(MemLiveBlocks(), 0);
    ByteBufferAppend(&b, "ijkl", 4);  // ignored
    EXPECT_EQ(ByteBufferFinish(&b), nullptr);

    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 10));
    // 2 bytes and the margin of 8 just fill the 10, so the refusal falls on the entity that
    // follows.
    Utf16BufferAppendUnit(&u, 'a');
    MemFailAt(1);
    Utf16BufferAppendEntity(&u, "amp");
    Utf16BufferAppendUnit(&u, 'b');
    EXPECT_EQ(Utf16BufferFinish(&u), nullptr);
}

TEST_F(BufferTest, FailedInitLeavesADeadBuffer) {
    MemFailAt(1);
    ByteBuffer b;
    EXPECT_FALSE(ByteBufferInit(&b, 10));
    EXPECT_EQ(b.encoding, EncodingUTF8);
    EXPECT_EQ(b.capacity, 0);
    ByteBufferAppendByte(&b, 'x');
    EXPECT_EQ(ByteBufferFinish(&b), nullptr);
    Utf16Buffer u;
    EXPECT_FALSE(Utf16BufferInit(&u, -1));
    EXPECT_EQ(Utf16BufferFinish(&u), nullptr);
}

// Finish converts the units through the host. When that fails the result is nil, and the fixture's
// block count shows that the block was still freed.
TEST_F(BufferTest, HostNilAtFinishStillFreesTheBlock) {
    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 16));
    Utf16BufferAppendUnit(&u, 'a');
    devhost::SetConvertFails(true);
    EXPECT_EQ(Utf16BufferFinish(&u), nullptr);
}

// What GrowBlock asks the Memory Manager for, at small sizes and at the largest block.
// A refused request shows the size asked for without taking the memory.
TEST_F(BufferTest, GrowBlockKeepsTheMarginWithinTheLargestBlock) {
    constexpr int32_t kMax = INT32_MAX;
    struct Case {
        const char *name;
        int32_t capacity;
        int64_t end;
        // The margin kept free after the data, then the step added to a request.
        BlockGrowth growth;
        int32_t asked;  // 0: no request
        bool refuse;    // the request is refused
        bool ok;
    };
    const Case cases[] = {
        {"fits with the margin", 10, 6, {4, 4096}, 0, false, true},
        {"margin short by one", 10, 7, {4, 4096}, 4107, false, true},
        {"no margin", 10, 10, {0, 1024}, 0, false, true},
        {"no margin, one over", 10, 11, {0, 1024}, 1035, false, true},
        {"refused", 10, 11, {0, 1024}, 1035, true, false},
        {"step clamped", 0, kMax - 4100, {4, 4096}, kMax, true, false},
        {"margin clamped, largest block held", kMax, kMax, {8, 4096}, 0, false, true},
        {"margin clamped, largest block held less one", kMax, kMax - 3, {4, 4096}, 0, false, true},
        {"margin clamped, asks for the largest block", 100, kMax - 1, {8, 4096}, kMax, true, false},
        {"data past the largest block", kMax, int64_t{kMax} + 1, {0, 1024}, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A block of the largest size is only believed: nothing here writes to it.
        Handle block = NewHandle(c.capacity < 4096 ? c.capacity : 0);
        ASSERT_NE(block, nullptr);
        int32_t capacity = c.capacity;
        // Counted after NewHandle, so that the test's own allocation is not taken for a request by
        // GrowBlock.
        const int32_t requests = MemRequests();
        if (c.refuse) MemFailAt(1);
        const int32_t lastAsked = MemLastAskedSize();
        EXPECT_EQ(GrowBlock(&block, &capacity, c.end, c.growth), c.ok);
        MemFailAt(0);
        EXPECT_EQ(MemRequests() - requests, c.asked != 0 ? 1 : 0);
        EXPECT_EQ(MemLastAskedSize(), c.asked != 0 ? c.asked : lastAsked);
        // On failure GrowBlock also clears the caller's handle and capacity, whether the request
        // was refused or never made.
        EXPECT_EQ(block != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_EQ(capacity, 0);
        } else if (c.asked != 0) {
            EXPECT_EQ(capacity, GetHandleSize(block));
        }
        DisposeHandle(block);
    }
    Handle none = nullptr;
    int32_t capacity = 0;
    EXPECT_FALSE(GrowBlock(&none, &capacity, 1, {0, 1}));
}

// BlockRoom is exactly what GrowBlock lets through without a request: one byte more
// asks for growth (refused here), or passes the largest block.
TEST_F(BufferTest, BlockRoomIsWhatFitsWithoutGrowth) {
    for (int32_t capacity : {0, 10, 4107, INT32_MAX}) {
        for (int32_t margin : {0, 4, 8}) {
            for (int64_t end : {0, 3, 10}) {
                SCOPED_TRACE(std::to_string(capacity) + " " + std::to_string(margin) + " " + std::to_string(end));
                const BlockGrowth growth = {margin, 4096};
                const int64_t room = BlockRoom(capacity, end, growth);
                // Room is negative when the margin already reaches past the capacity: capacity 10,
                // margin 4 and end 10 give -4. An end below zero is no real request, so it is
                // skipped.
                if (end + room < 0) continue;
                for (int64_t extra : {int64_t{0}, int64_t{1}}) {
                    Handle block = NewHandle(0);  // believed to hold capacity: nothing is written
                    int32_t believed = capacity;
                    const int32_t requests = MemRequests();
                    MemFailAt(1);
                    const bool ok = GrowBlock(&block, &believed, end + room + extra, growth);
                    // With no extra byte nothing uses up the refusal, and it would otherwise hit
                    // the next NewHandle.
                    MemFailAt(0);
                    EXPECT_EQ(ok, extra == 0);
                    // At the largest capacity the extra byte fails without a request, since no
                    // block could hold it.
                    EXPECT_EQ(MemRequests() - requests, extra == 1 && capacity < INT32_MAX ? 1 : 0);
                    DisposeHandle(block);
                }
            }
        }
    }
}
