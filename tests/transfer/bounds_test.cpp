// The decoders' escapes and the line-break pairs look ahead; at the end of the input
// they must look no further: each input here ends right before an unreadable page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devhost/devhost.h"
#include "platform/heap.h"
#include "tests/frame/guard_page_fixture.h"
#include "tests/frame/longest_text.h"
#include "tests/harness.h"
#include "transfer/transfer.h"

namespace {

class TransferBounds : public GuardPageTest {
protected:
    HostString AtPageEnd(const std::string &bytes) { return GuardPageTest::AtPageEnd(0, bytes); }
};

struct BoundsCase {
    const char *input;
    const char *expected;  // as hex
};

}  // namespace

TEST_F(TransferBounds, UrlDecodingStopsAtTheEnd) {
    const BoundsCase cases[] = {{"%", "00"}, {"a%", "61 00"}, {"a%4", "61 40"}, {"%41", "41"}, {"+", "20"}};
    for (const BoundsCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(rbtest::Hex(Take(DecodingFromURL2QLX(AtPageEnd(c.input), 1))), c.expected);
    }
    EXPECT_EQ(Take(EncodingToURL2QLX(AtPageEnd("a \xFF"), 1)), "a+%FF");
}

TEST_F(TransferBounds, QuotedPrintableStopsAtTheEnd) {
    const BoundsCase decodings[] = {{"a=", "61"},   {"a=4", "61"}, {"=41", "41"},  {"a= ", "61"},
                                    {"a= x", "61"}, {"a=\r", "61"}, {"a\r", "61 0A"}, {"a\n", "61 0A"}};
    for (const BoundsCase &c : decodings) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(rbtest::Hex(Take(DecodingFromQuotedPrintableQLX(AtPageEnd(c.input)))), c.expected);
    }
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a \r"))), "a=20\r\n");
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a\n"))), "a\r\n");
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a "))), "a =\r\n");
}

// The longest string the host can hold: 2^31 - 1 percent signs, so that the last escape
// starts at the last byte but one and its second digit's position passes the largest
// 32-bit index.
class TransferLongest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(text_.Map("%"));
        record_ = *text_.Text(INT32_MAX, EncodingUnknown);
    }

    LongestText text_;
    HostStringRecord record_{};
};

TEST_F(TransferLongest, UrlFunctionsStayWithinTheLargestString) {
    // Three bytes a byte would pass the host's lengths: nil, and no block is taken.
    int32_t live = HeapLiveBlocks();
    int32_t requests = HeapRequests();
    EXPECT_EQ(EncodingToURL2QLX(&record_, 0), nullptr);
    EXPECT_EQ(HeapRequests(), requests);
    // One zero byte per escape, the last one cut off by the end of the input.
    HostString decoded = DecodingFromURL2QLX(&record_, 0);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(HostStringLength(decoded), INT32_MAX / 3 + 1);
    const unsigned char *bytes = HostStringData(decoded);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[HostStringLength(decoded) - 1], 0);
    devhost::Release(decoded);
    EXPECT_EQ(HeapLiveBlocks(), live);
}
