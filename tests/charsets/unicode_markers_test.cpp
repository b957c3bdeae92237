/*
 * Checks how the plug-in recognises Unicode byte-order marks, produces them by kind number, and
 * converts strings to UTF-16 and UTF-8. Inputs go through Call with a chosen encoding tag, and the
 * tests compare the result's bytes, tag or nil state with fixed values or with what
 * devhost::ConvertBytes gives for the same bytes. The tests share the host's journal of calls and
 * its failure switches, so a count needs the journal cleared first and a switch must be turned off
 * again before the next test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

// Decides which byte order the tests expect from kinds 2 and 5, the ones that follow the
// processor.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

using rbtest::HostCalls;

}  // namespace

// The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to win:
// four bytes FF FE 00 00 give 7, while FF FE 00 falls back to 4. An incomplete mark, or one that
// is not at the start, gives 0.
TEST(DetectUnicodeMarkersQLX, FirstMarkInTestOrderWhateverTheTag) {
    struct Case {
        const char *name;
        std::string bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"FF alone", "\xFF", 0},
        {"FE FF", "\xFE\xFF", 3},
        {"FE FF then text", "\xFE\xFF\x00\x41", 3},
        {"FF FE", "\xFF\xFE", 4},
        {"EF BB BF", "\xEF\xBB\xBF", 1},
        {"EF BB BF 41", "\xEF\xBB\xBF\x41", 1},
        {"EF BB", "\xEF\xBB", 0},
        {"FF FE 00 00 is UTF-32, not UTF-16", std::string("\xFF\xFE\x00\x00", 4), 7},
        {"FF FE 00 00 then text", std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8), 7},
        {"FF FE 00", std::string("\xFF\xFE\x00", 3), 4},
        {"FF FE 41 00", std::string("\xFF\xFE\x41\x00", 4), 4},
        {"FF FE 00 41", std::string("\xFF\xFE\x00\x41", 4), 4},
        {"00 00 FE FF", std::string("\x00\x00\xFE\xFF", 4), 6},
        {"00 00 FE", std::string("\x00\x00\xFE", 3), 0},
        {"00 FE FF", std::string("\x00\xFE\xFF", 3), 0},
        {"FE FE", "\xFE\xFE", 0},
        {"plain text", "abcd", 0},
        {"mark not at the start", "a\xEF\xBB\xBF", 0},
    };
    // Running each case under several tags shows that the answer rests on the bytes alone; FF FE
    // tagged as UTF-8 still gives 4.
    for (uint32_t tag : {EncodingUnknown, EncodingUTF8, EncodingUTF16, EncodingUTF32, EncodingMacRoman}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " tagged " + std::to_string(tag));
            EXPECT_EQ(Call("DetectUnicodeMarkersQLX", {Bytes(c.bytes, tag)}).integer, c.expected);
        }
    }
    // Nil gives the same 0 as text without a mark.
    EXPECT_EQ(Call("DetectUnicodeMarkersQLX", {Nil()}).integer, 0);
}

TEST(GetUnicodeMarkersQLX, KindsOutsideOneToSevenGiveNil) {
    // 0 and 8 are the nearest values outside the range, and the two extremes catch a range check
    // that overflows.
    for (int32_t kind : {0, 8, -1, 9, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(Call("GetUnicodeMarkersQLX", {Int(kind)}).isNil);
    }
}

TEST(GetUnicodeMarkersQLX, Utf8MarkIsItsThreeBytes) {
    Result r = Call("GetUnicodeMarkersQLX", {Int(1)});
    ASSERT_FALSE(r.isNil);
    EXPECT_EQ(rbtest::Hex(r.bytes), "EF BB BF");
    EXPECT_EQ(r.encoding, EncodingUTF8);
}

// Each mark is handed to the host as its bytes tagged with its encoding, so what comes
// back is the host's UTF-8 form of those bytes.
TEST(GetUnicodeMarkersQLX, Utf16AndUtf32MarksComeBackAsTheHostsUtf8) {
    struct Case {
        int32_t kind;
        std::string bytes;
        uint32_t encoding;
    };
    const std::string le16("\xFF\xFE", 2), be16("\xFE\xFF", 2);
    // The explicit length keeps the zero bytes; built from the bare literal, be32 would end at its
    // first byte and be empty.
    const std::string le32("\xFF\xFE\x00\x00", 4), be32("\x00\x00\xFE\xFF", 4);
    const Case cases[] = {
        {2, kLittleEndian ? le16 : be16, EncodingUTF16},
        {3, be16, EncodingUTF16},
        {4, le16, EncodingUTF16},
        {5, kLittleEndian ? le32 : be32, EncodingUTF32},
        {6, be32, EncodingUTF32},
        {7, le32, EncodingUTF32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        std::optional<std::string> expected = devhost::ConvertBytes(c.bytes, c.encoding, EncodingUTF8);
        // Stops the test here if the host cannot convert, since the lines below dereference the
        // optional.
        ASSERT_TRUE(expected.has_value());
        Result r = Call("GetUnicodeMarkersQLX", {Int(c.kind)});
        // A mark that converts to no bytes must come back as nil, not as an empty string.
        EXPECT_EQ(r.isNil, expected->empty());
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(*expected));
        if (!r.isNil) {
            EXPECT_EQ(r.encoding, EncodingUTF8);
        }
    }
}

// On this machine kinds 2 and 5 are the little-endian marks; the UTF-16 one, read in the
// processor's order, is U+FEFF.
TEST(GetUnicodeMarkersQLX, ProcessorOrderKindsFollowThisMachine) {
    // The twin is the fixed-order kind that must equal the processor-order one. On a little-endian
    // machine kind 2 pairs with 4 and differs from 3, and kind 5 pairs with 7 and differs from 6.
    const int32_t twin16 = kLittleEndian ? 4 : 3, other16 = kLittleEndian ? 3 : 4;
    const int32_t twin32 = kLittleEndian ? 7 : 6, other32 = kLittleEndian ? 6 : 7;
    auto bytes = [](int32_t kind) { return Call("GetUnicodeMarkersQLX", {Int(kind)}).bytes; };
    EXPECT_EQ(rbtest::Hex(bytes(2)), rbtest::Hex(bytes(twin16)));
    EXPECT_NE(rbtest::Hex(bytes(2)), rbtest::Hex(bytes(other16)));
    EXPECT_EQ(rbtest::Hex(bytes(5)), rbtest::Hex(bytes(twin32)));
    EXPECT_NE(rbtest::Hex(bytes(5)), rbtest::Hex(bytes(other32)));
    // U+FEFF in UTF-8 is EF BB BF, so both widths must end in the same three bytes.
    EXPECT_EQ(rbtest::Hex(bytes(2)), "EF BB BF");
    EXPECT_EQ(rbtest::Hex(bytes(5)), "EF BB BF");
}

TEST(GetUnicodeMarkersQLX, HostFailureGivesNil) {
    // Each switch is paired with a kind that depends on it: kind 1 fails when the host refuses to
    // build a string, kind 4 when it refuses to convert one.
    devhost::SetBuildFails(true);
    EXPECT_TRUE(Call("GetUnicodeMarkersQLX", {Int(1)}).isNil);
    devhost::SetBuildFails(false);
    devhost::SetConvertFails(true);
    EXPECT_TRUE(Call("GetUnicodeMarkersQLX", {Int(4)}).isNil);
    devhost::SetConvertFails(false);
}

// Both functions are one call of the host's conversion, whose answer comes back as it
// is: the UTF-16 result is not brought to UTF-8.
TEST(UnicodeStringQLX, IsTheHostsConversionToUtf16) {
    // The argument s is what the plug-in receives; bytes and from describe the same input in raw
    // form, from which the expected result is computed.
    struct Case {
        const char *name;
        const char *function;
        uint32_t target;
        Arg s;
        std::string bytes;
        uint32_t from;
    };
    // One character of each UTF-8 length, one to four bytes; the last needs a surrogate pair in
    // UTF-16.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, an emoji
    const Case cases[] = {
        {"UTF-8 to UTF-16", "UnicodeStringQLX", EncodingUTF16, Text(text), text, EncodingUTF8},
        {"MacRoman to UTF-16", "UnicodeStringQLX", EncodingUTF16, Bytes("\x8E", EncodingMacRoman), "\x8E",
         EncodingMacRoman},
        {"UTF-16 to UTF-16", "UnicodeStringQLX", EncodingUTF16, Text(text, EncodingUTF16), rbtest::Utf16(text),
         EncodingUTF16},
        {"UTF-16 to UTF-8", "NativeStringQLX", EncodingUTF8, Text(text, EncodingUTF16), rbtest::Utf16(text),
         EncodingUTF16},
        {"Latin-1 to UTF-8", "NativeStringQLX", EncodingUTF8, Bytes("\xE9\x80", EncodingWindowsLatin1), "\xE9\x80",
         EncodingWindowsLatin1},
        {"UTF-32 to UTF-8", "NativeStringQLX", EncodingUTF8, Text(text, EncodingUTF32),
         *devhost::ConvertBytes(text, EncodingUTF8, EncodingUTF32), EncodingUTF32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared right before the call so that the counts below cover this call alone.
        devhost::ClearJournal();
        Result r = Call(c.function, {c.s});
        // Exactly one conversion is expected even for UTF-16 to UTF-16, so there is no shortcut
        // for text already in the target encoding.
        EXPECT_EQ(HostCalls("REALConvertString").size(), 1u);
        EXPECT_TRUE(HostCalls("REALBuildString").empty());
        EXPECT_TRUE(HostCalls("REALUnlockString").empty());
        ASSERT_FALSE(r.isNil);
        EXPECT_EQ(r.encoding, c.target);
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(*devhost::ConvertBytes(c.bytes, c.from, c.target)));
    }
}

TEST(UnicodeAndNativeStringQLX, NilIsPassedOnAndRefusalGivesNil) {
    for (const char *function : {"UnicodeStringQLX", "NativeStringQLX"}) {
        SCOPED_TRACE(function);
        devhost::ClearJournal();
        Call(function, {Nil()});
        // Nil is not caught early: the host's conversion is still asked once.
        EXPECT_EQ(HostCalls("REALConvertString").size(), 1u);
        devhost::SetConvertFails(true);
        EXPECT_TRUE(Call(function, {Text("abc")}).isNil);
        devhost::SetConvertFails(false);
    }
}
