// The development host's Mac OS Roman against a list made apart from its own table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devhost/devhost.h"
#include "tests/devhost/macroman_reference.h"
#include "tests/harness.h"

namespace {

std::string Utf32(char32_t c) {
    std::string bytes(sizeof c, '\0');
    memcpy(&bytes[0], &c, sizeof c);
    return bytes;
}

}  // namespace

TEST(MacRoman, EveryByteMapsToTheReferenceCodePointAndBack) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const char32_t point = kMacRomanReference[b];
        EXPECT_EQ(rbtest::Hex(devhost::ConvertBytes(byte, EncodingMacRoman, EncodingUTF32).value()),
                  rbtest::Hex(Utf32(point)));
        EXPECT_EQ(rbtest::Hex(devhost::ConvertBytes(rbtest::Utf8(point), EncodingUTF8, EncodingMacRoman).value()),
                  rbtest::Hex(byte));
    }
}

TEST(MacRoman, ACharacterItCannotHoldBecomesAQuestionMark) {
    // U+0394 is the Greek capital delta that another Mac table puts at 0xC6.
    EXPECT_EQ(devhost::ConvertBytes("a\xCE\x94" "b\xE2\x88\x86", EncodingUTF8, EncodingMacRoman).value(), "a?b\xC6");
    EXPECT_EQ(devhost::ConvertBytes("\xF0\x9F\x98\x80", EncodingUTF8, EncodingMacRoman).value(), "?");
}
