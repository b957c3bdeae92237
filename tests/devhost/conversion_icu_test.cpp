// The host's conversion against ICU's converters, which are written apart from it: every
// byte of the code pages, every character into them, and random text, well formed and
// malformed, between every pair of encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "devhost/devhost.h"
#include "tests/devhost/icu_convert.h"
#include "tests/reference/utf8.h"

namespace {

// Each entry serves as source and as target in the random test, which leaves out only the pairs of
// an encoding with itself: 6 * 5 = 30 conversions a round.
const uint32_t kCodes[] = {EncodingUTF8,  EncodingUTF16,    EncodingUTF32,
                           EncodingASCII, EncodingMacRoman, EncodingWindowsLatin1};
const uint32_t kCodePages[] = {EncodingASCII, EncodingMacRoman, EncodingWindowsLatin1};

// Each byte ends in a space, the last one too (0xE9 gives "E9 "), so the failure message below can
// go straight on with "from".
std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    return text;
}

// A failed ASSERT returns from this helper only, so the callers' loops go on to the next input.
// Both conversions must yield a value even for malformed bytes; a refusal by either side counts as
// a failure.
void ExpectAsIcu(const std::string &bytes, uint32_t from, uint32_t to) {
    const auto expected = icu_oracle::Convert(bytes, from, to);
    ASSERT_TRUE(expected.has_value());
    const auto got = devhost::ConvertBytes(bytes, from, to);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(Hex(*got), Hex(*expected)) << Hex(bytes) << "from " << devhost::EncodingName(from) << " to "
                                         << devhost::EncodingName(to);
}

}  // namespace

TEST(ConvertBytesAsIcu, EveryByteOfEachCodePageIntoEveryUnicodeForm) {
    for (uint32_t page : kCodePages) {
        for (int b = 0; b < 256; ++b) {
            for (uint32_t to : {EncodingUTF8, EncodingUTF16, EncodingUTF32}) ExpectAsIcu(std::string(1, static_cast<char>(b)), page, to);
        }
    }
}

TEST(ConvertBytesAsIcu, EveryCharacterIntoEachCodePage) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no characters, so they are left to the random test, whose unit pool holds
        // them.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf32(sizeof c, '\0');
        std::memcpy(&utf32[0], &c, sizeof c);
        for (uint32_t page : kCodePages) ExpectAsIcu(utf32, EncodingUTF32, page);
    }
}

// Text of the units that matter to each form (each bound of UTF-8's sequences, both
// halves of the surrogates, values past U+10FFFF), malformed more often than not, and
// well-formed text of characters of every length.
TEST(ConvertBytesAsIcu, RandomTextBetweenEveryPairOfEncodings) {
    const unsigned char bytePool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                      0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const uint32_t unitPool[] = {0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                                 0xDFFF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0xFFFFFFFF};
    // The fixed seed lets a failing text come up again when the same build is run again.
    std::mt19937 random(29);
    for (int round = 0; round < 20000; ++round) {
        for (uint32_t from : kCodes) {
            std::string bytes;
            // From 0 to 23 units, so empty input is converted too.
            const size_t count = random() % 24;
            for (size_t k = 0; k < count; ++k) {
                if (from == EncodingUTF16 || from == EncodingUTF32) {
                    uint32_t v = random() % 4 ? unitPool[random() % std::size(unitPool)] : static_cast<uint32_t>(random());
                    if (from == EncodingUTF16) {
                        // A value too large for one unit is folded into the surrogates, 0xD800 to
                        // 0xDFFF: 0x10000 gives 0xD840, a high half, and 0x10FFFF gives 0xDC3F, a
                        // low one. Nothing pairs them, so lone halves are common.
                        const auto u = static_cast<char16_t>(v < 0x10000 ? v : 0xD800 + (v >> 10) % 0x800);
                        bytes.append(reinterpret_cast<const char *>(&u), 2);
                    } else {
                        bytes.append(reinterpret_cast<const char *>(&v), 4);
                    }
                } else if (round % 2 == 0) {
                    bytes += static_cast<char>(random() % 3 ? bytePool[random() % std::size(bytePool)] : random());
                } else {
                    // Half the draws stay below 0x800, or characters of one and two bytes would
                    // hardly occur in the full range.
                    uint32_t c = random() % (random() % 2 ? 0x800 : 0x110000);
                    // A surrogate would make the UTF-8 malformed, and the odd rounds are there for
                    // well-formed text.
                    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
                    reference::AppendUtf8(bytes, c);
                }
            }
            // In UTF-16 and UTF-32 the length is then no multiple of the unit; in the other
            // encodings this is one more letter.
            if (random() % 8 == 0) bytes += 'x';  // a cut-short unit
            for (uint32_t to : kCodes) {
                if (to != from) ExpectAsIcu(bytes, from, to);
            }
        }
    }
}
