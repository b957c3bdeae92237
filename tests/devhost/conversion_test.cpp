// The host's text conversion: every pair of its encodings, malformed input, and the
// conversion the plug-in reaches through the resolver.
#include <gtest/gtest.h>

#include <string>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "tests/harness.h"

namespace {

using rbtest::Hex;

struct Form {
    uint32_t code;
    std::string eAcute;  // "é" in this encoding ("?" where it has none)
};

const Form kForms[] = {
    {EncodingMacRoman, "\x8E"},
    {EncodingUTF16, rbtest::Units16({0xE9})},
    {EncodingWindowsLatin1, "\xE9"},
    {EncodingASCII, "?"},
    {EncodingUnknown, "\xC3\xA9"},
    {EncodingUTF8, "\xC3\xA9"},
    {EncodingUTF32, rbtest::Units32({0xE9})},
};

std::string QuestionMarkIn(uint32_t code) {
    return devhost::ConvertBytes("?", EncodingUTF8, code).value();
}

}  // namespace

TEST(ConvertBytes, EAcuteBetweenEveryPairOfEncodings) {
    if (const std::string missing = rbtest::MissingIconvConverter(); !missing.empty()) GTEST_SKIP() << missing;
    for (const Form &from : kForms) {
        for (const Form &to : kForms) {
            SCOPED_TRACE(std::string(devhost::EncodingName(from.code)) + " to " + devhost::EncodingName(to.code));
            std::string expected = to.eAcute;
            // To or from Unknown only the tag changes; ASCII's "?" stays a question mark.
            if (from.code == EncodingUnknown || to.code == EncodingUnknown || from.code == to.code) {
                expected = from.eAcute;
            } else if (from.code == EncodingASCII) {
                expected = QuestionMarkIn(to.code);
            }
            auto got = devhost::ConvertBytes(from.eAcute, from.code, to.code);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(Hex(*got), Hex(expected));
        }
    }
}

TEST(ConvertBytes, MalformedInputBecomesReplacementCharacters) {
    const std::string fault = rbtest::IconvUnicodeFault();
    if (!fault.empty()) GTEST_SKIP() << fault << " on this processor";
    const std::string fffd8 = "\xEF\xBF\xBD";
    const std::string fffd16 = rbtest::Units16({0xFFFD});
    using rbtest::Units16;
    using rbtest::Units32;
    struct Case {
        const char *name;
        std::string bytes;
        uint32_t from;
        uint32_t to;
        std::string expected;
    };
    const Case cases[] = {
        {"bad UTF-8 byte skips one byte", "a\xFF" "b", EncodingUTF8, EncodingUTF16,
         Units16({'a'}) + fffd16 + Units16({'b'})},
        {"bare continuation bytes, one each", "\x80\x80", EncodingUTF8, EncodingUTF16, fffd16 + fffd16},
        {"truncated UTF-8 at the end", "a\xC3", EncodingUTF8, EncodingUTF16, Units16({'a'}) + fffd16},
        {"UTF-8 surrogate", "\xED\xA0\x80", EncodingUTF8, EncodingUTF16, fffd16 + fffd16 + fffd16},
        {"overlong UTF-8", "\xC0\xAF", EncodingUTF8, EncodingUTF16, fffd16 + fffd16},
        {"lone high surrogate", Units16({0xD83D}), EncodingUTF16, EncodingUTF8, fffd8},
        {"high surrogate then a", Units16({0xD83D, 'a'}), EncodingUTF16, EncodingUTF8, fffd8 + "a"},
        {"lone low surrogate", Units16({0xDC00, 'a'}), EncodingUTF16, EncodingUTF8, fffd8 + "a"},
        {"surrogate pair is fine", Units16({0xD83D, 0xDE00}), EncodingUTF16, EncodingUTF8,
         "\xF0\x9F\x98\x80"},
        {"odd UTF-16 length", Units16({'a'}) + "b", EncodingUTF16, EncodingUTF8, "a" + fffd8},
        {"UTF-32 beyond U+10FFFF", Units32({0x110000, 'a'}), EncodingUTF32, EncodingUTF8,
         fffd8 + "a"},
        {"UTF-32 cut short", Units32({'a'}) + "bb", EncodingUTF32, EncodingUTF8, "a" + fffd8},
        {"ASCII high byte", "a\xE9", EncodingASCII, EncodingUTF8, "a" + fffd8},
        {"malformed into a single-byte code", "a\xFF", EncodingUTF8, EncodingMacRoman, "a?"},
        {"a character ASCII lacks", "\xE2\x82\xAC", EncodingUTF8, EncodingASCII, "?"},
        {"byte-order mark kept as a character", Units16({0xFEFF, 'a'}), EncodingUTF16, EncodingUTF8,
         "\xEF\xBB\xBF" "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto got = devhost::ConvertBytes(c.bytes, c.from, c.to);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(Hex(*got), Hex(c.expected));
    }
}

TEST(ConvertBytes, EmptyStaysEmptyAndUnknownCodesGiveNothing) {
    if (const std::string missing = rbtest::MissingIconvConverter(); !missing.empty()) GTEST_SKIP() << missing;
    for (const Form &from : kForms) {
        for (const Form &to : kForms) {
            auto got = devhost::ConvertBytes("", from.code, to.code);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, "");
        }
    }
    EXPECT_FALSE(devhost::ConvertBytes("a", 0x1234, EncodingUTF8).has_value());
    EXPECT_FALSE(devhost::ConvertBytes("a", EncodingUTF8, 0x08000102).has_value());
}

TEST(ConvertBytes, EveryMacRomanAndWindowsLatin1ByteRoundTrips) {
    if (const std::string missing = rbtest::MissingIconvConverter(); !missing.empty()) GTEST_SKIP() << missing;
    for (uint32_t code : {EncodingMacRoman, EncodingWindowsLatin1}) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            auto utf8 = devhost::ConvertBytes(byte, code, EncodingUTF8);
            ASSERT_TRUE(utf8.has_value());
            // Windows-1252 leaves five bytes undefined; they come back as '?'.
            const bool undefined = code == EncodingWindowsLatin1 &&
                                   (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
            SCOPED_TRACE(b);
            EXPECT_EQ(Hex(devhost::ConvertBytes(*utf8, EncodingUTF8, code).value()), Hex(undefined ? "?" : byte));
        }
    }
}
