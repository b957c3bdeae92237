#include <string>

#include "frame/buffers.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"

class BufferTest : public CoreTest {
protected:
    void TearDown() override {
        MemFailAt(0);
        EXPECT_EQ(MemLiveBlocks(), 0);
        EXPECT_EQ(devhost::LiveStringCount(), 0u);
        CoreTest::TearDown();
    }
    // Takes the result and releases it.
    static std::string Take(HostString s, uint32_t *encoding = nullptr) {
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

TEST_F(BufferTest, ByteBufferGrowsByTheAppendPlus4100) {
    ByteBuffer b;
    ASSERT_TRUE(ByteBufferInit(&b, 10));
    ByteBufferAppend(&b, "123456", 6);  // needs 10: fits
    EXPECT_EQ(b.capacity, 10);
    ByteBufferAppend(&b, "7", 1);  // needs 11
    EXPECT_EQ(MemLastAskedSize(), 4107);
    EXPECT_GE(b.capacity, 4107);
    EXPECT_EQ(b.capacity, GetHandleSize(b.block));
    ByteBufferAppend(&b, "x", 0);
    ByteBufferAppend(&b, "x", -5);
    ByteBufferAppendText(&b, nullptr);
    ByteBufferAppendText(&b, "");
    ByteBufferAppendText(&b, "89");
    ByteBufferAppendByte(&b, 0);
    EXPECT_EQ(b.used, 10);
    uint32_t encoding = 0;
    EXPECT_EQ(Take(ByteBufferFinish(&b), &encoding), std::string("123456789\0", 10));
    EXPECT_EQ(encoding, EncodingUTF8);
}

TEST_F(BufferTest, Utf16BufferGrowsByTheAppendPlus4104) {
    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 0));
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
        unsigned char byte = static_cast<unsigned char>(i * 7);
        ByteBufferAppendByte(&b, byte);
        expected.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(Take(ByteBufferFinish(&b)), expected);
}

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

TEST_F(BufferTest, HostNilAtFinishStillFreesTheBlock) {
    Utf16Buffer u;
    ASSERT_TRUE(Utf16BufferInit(&u, 16));
    Utf16BufferAppendUnit(&u, 'a');
    devhost::SetConvertFails(true);
    EXPECT_EQ(Utf16BufferFinish(&u), nullptr);
}

TEST(MemoryManager, GrowthIsGeometricAndReportedAsHeld) {
    Handle h = NewHandle(10);
    ASSERT_NE(h, nullptr);
    SetHandleSize(h, 11);
    EXPECT_EQ(GetHandleSize(h), 20);  // at least doubled
    SetHandleSize(h, 100);
    EXPECT_EQ(GetHandleSize(h), 100);  // asked for more than double
    SetHandleSize(h, 5);
    EXPECT_EQ(GetHandleSize(h), 5);
    HLock(h);
    SetHandleSize(h, 1000);  // a locked block cannot move
    EXPECT_EQ(GetHandleSize(h), 5);
    HUnlock(h);
    SetHandleSize(h, -1);
    EXPECT_EQ(GetHandleSize(h), 5);
    DisposeHandle(h);
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemLiveBlocks(), 0);
}

TEST(MemoryManager, ContentSurvivesGrowth) {
    Handle h = NewHandle(4);
    memcpy(*h, "abcd", 4);
    SetHandleSize(h, 1 << 20);
    EXPECT_EQ(std::string(*h, 4), "abcd");
    EXPECT_EQ((*h)[4], 0);
    DisposeHandle(h);
}
