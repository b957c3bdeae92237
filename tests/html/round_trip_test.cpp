// Decoding the encoder's output gives back the text, whatever it holds.
#include <gtest/gtest.h>

#include <string>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;
using rbtest::Utf8;

namespace {

// The bytes are read as unsigned char because a plain char may be signed, and 0x80 and above would
// then compare as negative and pass. An empty string counts as ASCII.
bool AllAscii(const std::string &s) {
    for (unsigned char b : s) {
        if (b >= 0x80) return false;
    }
    return true;
}

// The input may come in any encoding, while utf8 is the same text as the decoder should return it.
// Since the encoded form must be pure ASCII, its bytes can be handed back labelled as UTF-8
// without a conversion. A nil result ends only this helper, not the calling test.
void ExpectRoundTrip(const rbtest::Arg &in, const std::string &utf8) {
    rbtest::Result encoded = Call("EncodingToHTMLQLX", {in});
    ASSERT_FALSE(encoded.isNil);
    EXPECT_TRUE(AllAscii(encoded.bytes));
    rbtest::Result decoded = Call("DecodingFromHTMLQLX", {rbtest::Bytes(encoded.bytes, EncodingUTF8)});
    EXPECT_EQ(decoded.bytes, utf8);
}

}  // namespace

TEST(HtmlRoundTrip, TextsComeBackUnchanged) {
    const struct {
        const char *name;
        // A std::string, not a char pointer, because the controls row starts with a zero byte and
        // gives its length of 7 itself.
        std::string text;
    } cases[] = {
        {"ASCII mark-up", "<a href=\"x?a=1&b=2\">Tom & 'Jerry'</a> 5 > 3; &amp; &#39;"},
        {"controls", std::string("\0\x01\t\r\n\x1F\x7F", 7)},
        {"accented Latin", "\xC3\x87" "a a \xC3\xA9t\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu, na\xC3\xAFve fa\xC3\xA7" "ade \xC5\x93uvre \xC5\xB8"},
        {"Greek with the long names", "\xCE\x95\xCE\x9F\xCE\xA5\xCE\xB5\xCE\xBF\xCF\x85\xCF\x91\xE2\x84\xB5 \xCE\xB1\xCE\xB2\xCF\x82\xCF\x83"},
        {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"emoji", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF4\x8F\xBF\xBF"},
        {"C1 controls and specials", "\xC2\x80\xC2\x9F\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBB\xBF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRoundTrip(Text(c.text), c.text);
    }
}

TEST(HtmlRoundTrip, EveryCharacterOfTheBasicPlaneAndSomeBeyond) {
    std::string text;
    for (uint32_t c = 0; c < 0x10000; ++c) {
        // Surrogates are left out, having no UTF-8 form of their own.
        if (c < 0xD800 || c > 0xDFFF) text += Utf8(c);
    }
    for (uint32_t c = 0x10000; c <= 0x10FFFF; c += 0x1234) text += Utf8(c);
    // The steps of 0x1234 end at 0x10FFB4, so the last code point is added by hand.
    text += Utf8(0x10FFFF);
    ExpectRoundTrip(Text(text), text);
}

TEST(HtmlRoundTrip, ALoneSurrogateComesBackAsTheHostWritesIt) {
    // UTF-8 cannot hold a lone surrogate, so the decoded unit reaches the caller as the
    // host's conversion of it; the encoded form keeps its value.
    uint16_t units[] = {'a', 0xD83D, 'b'};
    std::string utf16(reinterpret_cast<const char *>(units), sizeof units);
    rbtest::Result encoded = Call("EncodingToHTMLQLX", {rbtest::Bytes(utf16, EncodingUTF16)});
    // 0xD83D is 55357 in decimal.
    EXPECT_EQ(encoded.bytes, "a&#55357;b");
    rbtest::Result decoded = Call("DecodingFromHTMLQLX", {Text(encoded.bytes)});
    EXPECT_EQ(decoded.bytes, devhost::ConvertBytes(utf16, EncodingUTF16, EncodingUTF8).value());
}

// A short text is written on the stack and needs no block: with every request refused,
// each coder still gives its result up to the longest text whose first block fits the
// stack, and nil from the next unit on, where the result needs a block.
TEST(HtmlCoders, ShortTextNeedsNoBlockUpToTheStacksEdge) {
    const struct {
        const char *function;
        const char *unit;   // one UTF-16 unit of text
        const char *coded;  // what it becomes
        int32_t lastOnStack;  // units
    } cases[] = {
        // A first block of 1.25 times the text plus 256 bytes: 1023 bytes at 307 units.
        {"EncodingToHTMLQLX", "a", "a", 307},
        // A first block of the text plus 160 bytes: 1024 bytes at 432 units.
        {"DecodingFromHTMLQLX", "a", "a", 432},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        for (int32_t units : {1, c.lastOnStack, c.lastOnStack + 1}) {
            std::string text, coded;
            for (int32_t k = 0; k < units; ++k) {
                text += c.unit;
                coded += c.coded;
            }
            rbtest::Probe().memFailAt(1);
            const rbtest::Result refused = Call(c.function, {Text(text)});
            rbtest::Probe().memFailAt(0);
            if (units <= c.lastOnStack) {
                EXPECT_EQ(refused.bytes, coded) << units << " units";
            } else {
                EXPECT_TRUE(refused.isNil) << units << " units";
            }
            EXPECT_EQ(Call(c.function, {Text(text)}).bytes, coded);
        }
    }
}
