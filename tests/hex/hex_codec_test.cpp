/*
 * Checks the hex encoder and decoder by calling them by name through the harness and comparing
 * stored bytes, encoding and nil state. The encoder is held to a table of two upper-case digits
 * per byte value. The decoder is held to fixed cases, then to an independent digit look-up, and
 * last to undoing the encoder's output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/harness.h"

using rbtest::AllBytes;
using namespace rbtest::calls;

TEST(EncodingToHexQLX, TwoUpperCaseDigitsPerByteAsStored) {
    std::string expected;
    for (unsigned c = 0; c < 256; ++c) {
        char two[3];
        snprintf(two, sizeof two, "%02X", c);
        expected += two;
    }
    rbtest::Result r = Call("EncodingToHexQLX", {Bytes(AllBytes())});
    EXPECT_EQ(r.bytes, expected);
    EXPECT_EQ(r.encoding, EncodingASCII);
    EXPECT_EQ(Call("EncodingToHexQLX", {Text("\xC3\xA9", EncodingUTF8)}).bytes, "C3A9");
    // U+00E9 is one UTF-16 unit, so its two bytes come out in the order the processor stores them.
    EXPECT_EQ(Call("EncodingToHexQLX", {Text("\xC3\xA9", EncodingUTF16)}).bytes,
              rbtest::kLittleEndian ? "E900" : "00E9");
    EXPECT_TRUE(Call("EncodingToHexQLX", {Nil()}).isNil);
    EXPECT_TRUE(Call("EncodingToHexQLX", {Text("")}).isNil);
}

TEST(DecodingFromHexQLX, ReadsPairsLeniently) {
    struct Case {
        const char *name;
        std::string text;
        std::string expected;  // empty for nil
    };
    // A pair with no digit in it still gives a byte: "0x41" reads as 0x then 41, so 00 41. "41 42"
    // reads as 41, then space and 4 for 04, and the lone 2 is dropped. Expected zero bytes need an
    // explicit length, since a plain literal would stop at the zero and count as nil.
    const Case cases[] = {
        {"upper", "4A", "\x4A"},
        {"lower", "4a", "\x4A"},
        {"mixed case", "fF", "\xFF"},
        {"odd last byte dropped", "414", "\x41"},
        {"non-digits are 0", "zz", std::string(1, '\0')},
        {"G high", "G1", "\x01"},
        {"G low", "1G", "\x10"},
        {"prefix is not skipped", "0x41", std::string("\0\x41", 2)},
        {"space takes a digit place", "41 42", "\x41\x04"},
        {"high bytes are 0", "\xC3\xA9", std::string(1, '\0')},
        {"nil for one byte", "4", ""},
        {"nil for empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rbtest::Result r = Call("DecodingFromHexQLX", {Bytes(c.text, EncodingASCII)});
        EXPECT_EQ(r.isNil, c.expected.empty());
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(c.expected));
        if (!r.isNil) {
            EXPECT_EQ(r.encoding, EncodingUnknown);
        }
    }
    EXPECT_TRUE(Call("DecodingFromHexQLX", {Nil()}).isNil);
}

// Every byte as the high and as the low digit, against a look-up written differently.
TEST(DecodingFromHexQLX, EveryByteHasItsDigitValue) {
    const char *digits = "0123456789abcdef0123456789ABCDEF";
    for (unsigned c = 0; c < 256; ++c) {
        // strchr also matches the terminating zero, so c of 0 is kept from it.
        const char *at = c != 0 ? strchr(digits, static_cast<int>(c)) : nullptr;
        // 'B' is found at 27, and 27 % 16 is 11, so both cases share one value.
        const unsigned value = at != nullptr ? static_cast<unsigned>(at - digits) % 16 : 0;
        // "B11B" must give B1 1B, which tests the byte in both places at once.
        const std::string text = {static_cast<char>(c), '1', '1', static_cast<char>(c)};
        const std::string expected = {static_cast<char>(value * 16 + 1), static_cast<char>(0x10 + value)};
        ASSERT_EQ(rbtest::Hex(Call("DecodingFromHexQLX", {Bytes(text)}).bytes), rbtest::Hex(expected)) << c;
    }
}

TEST(DecodingFromHexQLX, UndoesTheEncoding) {
    // The differing last byte shows up a long input that loses or repeats its end.
    for (const std::string &s : {std::string("A"), std::string(1, '\0'), AllBytes(), std::string(70001, '\xA5') + "x"}) {
        SCOPED_TRACE(s.size());
        const std::string hex = Call("EncodingToHexQLX", {Bytes(s)}).bytes;
        EXPECT_EQ(Call("DecodingFromHexQLX", {Bytes(hex, EncodingASCII)}).bytes, s);
    }
}
