// The host's text conversion: every pair of its encodings, malformed input, the room a
// result is written into, and a sweep whose results every processor must share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "frame/host.h"
#include "tests/harness.h"

namespace {

using rbtest::Hex;
using rbtest::Units16;
using rbtest::Units32;

struct Form {
    uint32_t code;
    std::string eAcute;  // "é" in this encoding ("?" where it has none)
};

const Form kForms[] = {
    {EncodingMacRoman, "\x8E"},
    {EncodingUTF16, Units16({0xE9})},
    {EncodingWindowsLatin1, "\xE9"},
    {EncodingASCII, "?"},
    {EncodingUnknown, "\xC3\xA9"},
    {EncodingUTF8, "\xC3\xA9"},
    {EncodingUTF32, Units32({0xE9})},
};

std::string QuestionMarkIn(uint32_t code) {
    return devhost::ConvertBytes("?", EncodingUTF8, code).value();
}

}  // namespace

TEST(ConvertBytes, EAcuteBetweenEveryPairOfEncodings) {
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

// One U+FFFD for each maximal subpart: a sequence that starts well and is cut short is
// one, each byte that can start nothing is one.
TEST(ConvertBytes, MalformedInputBecomesReplacementCharacters) {
    const std::string fffd8 = "\xEF\xBF\xBD";
    const std::string fffd16 = Units16({0xFFFD});
    struct Case {
        const char *name;
        std::string bytes;
        uint32_t from;
        uint32_t to;
        std::string expected;
    };
    const Case cases[] = {
        {"bad UTF-8 byte", "a\xFF" "b", EncodingUTF8, EncodingUTF16, Units16({'a', 0xFFFD, 'b'})},
        {"bare continuation bytes, one each", "\x80\xBF", EncodingUTF8, EncodingUTF16, fffd16 + fffd16},
        {"truncated UTF-8 at the end", "a\xC3", EncodingUTF8, EncodingUTF16, Units16({'a', 0xFFFD})},
        {"cut-short three bytes, then ASCII", "\xE2\x82" "a", EncodingUTF8, EncodingUTF16, Units16({0xFFFD, 'a'})},
        {"cut-short four bytes at the end", "a\xF0\x9F\x98", EncodingUTF8, EncodingUTF16, Units16({'a', 0xFFFD})},
        {"cut-short four bytes, then a whole one", "\xF0\x9F\x98\xF0\x9F\x98\x80", EncodingUTF8, EncodingUTF16,
         Units16({0xFFFD, 0xD83D, 0xDE00})},
        {"cut-short two bytes, then a lead byte", "\xC3\xC3\xA9", EncodingUTF8, EncodingUTF16, Units16({0xFFFD, 0xE9})},
        {"UTF-8 surrogate", "\xED\xA0\x80", EncodingUTF8, EncodingUTF16, fffd16 + fffd16 + fffd16},
        {"last before the surrogates", "\xED\x9F\xBF", EncodingUTF8, EncodingUTF16, Units16({0xD7FF})},
        {"overlong two bytes", "\xC0\xAF", EncodingUTF8, EncodingUTF16, fffd16 + fffd16},
        {"overlong three bytes", "\xE0\x9F\xBF", EncodingUTF8, EncodingUTF16, fffd16 + fffd16 + fffd16},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", EncodingUTF8, EncodingUTF32, Units32({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"past U+10FFFF", "\xF4\x90\x80\x80", EncodingUTF8, EncodingUTF32, Units32({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", EncodingUTF8, EncodingUTF32, Units32({0x10FFFF})},
        {"lead bytes past F4", "\xF5\x80\xFE", EncodingUTF8, EncodingUTF16, fffd16 + fffd16 + fffd16},
        {"lone high surrogate", Units16({0xD83D}), EncodingUTF16, EncodingUTF8, fffd8},
        {"high surrogate then a", Units16({0xD83D, 'a'}), EncodingUTF16, EncodingUTF8, fffd8 + "a"},
        {"two high surrogates then a low one", Units16({0xD83D, 0xD83D, 0xDE00}), EncodingUTF16, EncodingUTF8,
         fffd8 + "\xF0\x9F\x98\x80"},
        {"lone low surrogate", Units16({0xDC00, 'a'}), EncodingUTF16, EncodingUTF8, fffd8 + "a"},
        {"surrogate pair is fine", Units16({0xD83D, 0xDE00}), EncodingUTF16, EncodingUTF8, "\xF0\x9F\x98\x80"},
        {"odd UTF-16 length", Units16({'a'}) + "b", EncodingUTF16, EncodingUTF8, "a" + fffd8},
        {"UTF-32 beyond U+10FFFF", Units32({0x110000, 'a'}), EncodingUTF32, EncodingUTF8, fffd8 + "a"},
        {"UTF-32 surrogate", Units32({0xDFFF, 0xFFFFFFFF}), EncodingUTF32, EncodingUTF16, fffd16 + fffd16},
        {"UTF-32 cut short", Units32({'a'}) + "bbb", EncodingUTF32, EncodingUTF8, "a" + fffd8},
        {"ASCII high byte", "a\xE9", EncodingASCII, EncodingUTF8, "a" + fffd8},
        {"a byte Windows-1252 leaves undefined", "\x81\x8D\x8F\x90\x9D", EncodingWindowsLatin1, EncodingUTF16,
         fffd16 + fffd16 + fffd16 + fffd16 + fffd16},
        {"malformed into a code page", "a\xFF", EncodingUTF8, EncodingMacRoman, "a?"},
        {"a character ASCII lacks", "\xE2\x82\xAC", EncodingUTF8, EncodingASCII, "?"},
        {"U+FFFD and a C1 control into Windows-1252", "\xEF\xBF\xBD\xC2\x81", EncodingUTF8, EncodingWindowsLatin1,
         "??"},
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

// The room is what the worst input of each pair needs, no less: malformed UTF-8 bytes
// become three bytes each in UTF-8, a cut-short UTF-16 unit three, a UTF-32 unit four.
// The result is written whole into exactly its room and refused one byte short.
TEST(ConvertInto, TheWorstInputFillsItsRoomAndOneByteShortIsTooLong) {
    struct Case {
        const char *name;
        std::string bytes;
        uint32_t from;
        uint32_t to;
    };
    const Case cases[] = {
        {"malformed UTF-8 to UTF-16", "\xFF\x80\xC3", EncodingUTF8, EncodingUTF16},
        {"ASCII UTF-8 to UTF-32", "abc", EncodingUTF8, EncodingUTF32},
        {"lone surrogates and a cut-short unit to UTF-8", Units16({0xDC00, 0xDC00}) + "x", EncodingUTF16, EncodingUTF8},
        {"UTF-16 to UTF-32, a unit cut short", Units16({'a'}) + "x", EncodingUTF16, EncodingUTF32},
        {"UTF-32 above the plane to UTF-8", Units32({0x10000, 0x10FFFF}), EncodingUTF32, EncodingUTF8},
        {"UTF-32 above the plane to UTF-16", Units32({0x10000}), EncodingUTF32, EncodingUTF16},
        {"ASCII's high bytes to UTF-8", "\x80\xFF", EncodingASCII, EncodingUTF8},
        {"the Mac's Apple logo to UTF-8", "\xF0\xF0", EncodingMacRoman, EncodingUTF8},
        {"Windows-1252 to UTF-16", "\x80\x81", EncodingWindowsLatin1, EncodingUTF16},
        {"malformed UTF-8 to Mac OS Roman", "\xFF\x80" "a", EncodingUTF8, EncodingMacRoman},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = devhost::ConvertBytes(c.bytes, c.from, c.to).value();
        const size_t room = devhost::internal::ConversionRoom(c.bytes.size(), c.from, c.to);
        EXPECT_EQ(room, expected.size());
        std::vector<unsigned char> out(room);
        size_t written = 0;
        ASSERT_EQ(devhost::internal::ConvertInto(c.bytes, c.from, c.to, out.data(), expected.size(), &written),
                  devhost::internal::ConvertResult::Done);
        EXPECT_EQ(Hex(std::string(out.begin(), out.begin() + written)), Hex(expected));
        EXPECT_EQ(devhost::internal::ConvertInto(c.bytes, c.from, c.to, out.data(), expected.size() - 1, &written),
                  devhost::internal::ConvertResult::TooLong);
    }
    // A result that could pass the largest host string has that for its room.
    EXPECT_EQ(devhost::internal::ConversionRoom(size_t(1) << 30, EncodingUTF8, EncodingUTF16), size_t{0x7FFFFFFF});
}

namespace {

// The code units of a converted text as numbers, so that processors of either byte
// order hash the same text alike.
uint64_t HashUnits(uint64_t hash, const std::string &bytes, uint32_t code) {
    const size_t unit = code == EncodingUTF16 ? 2 : code == EncodingUTF32 ? 4 : 1;
    for (size_t k = 0; k + unit <= bytes.size(); k += unit) {
        uint32_t value = 0;
        if (unit == 2) {
            uint16_t u;
            memcpy(&u, bytes.data() + k, 2);
            value = u;
        } else if (unit == 4) {
            memcpy(&value, bytes.data() + k, 4);
        } else {
            value = static_cast<unsigned char>(bytes[k]);
        }
        hash = (hash ^ value) * 0x100000001B3u;  // FNV-1a over whole units
    }
    return (hash ^ (bytes.size() % unit)) * 0x100000001B3u;
}

}  // namespace

// Random text built of the units that matter to each form (every bound of UTF-8's
// sequences, surrogates of both halves, values past U+10FFFF, each code page's upper
// half), converted between every pair of encodings and hashed as code units: every
// processor must give the same. The hashes were taken on x86-64, where the conversions
// are held to ICU's converters; a deliberate change to the conversion takes new ones.
TEST(ConvertBytes, ASweepOfEveryPairGivesTheSameUnitsOnEveryProcessor) {
    const uint32_t bytePool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const uint32_t unitPool[] = {0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                                 0xDFFF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0xFFFFFFFF};
    uint64_t state = 12345;
    auto next = [&] {  // a fixed sequence on every processor, unlike the library's distributions
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    };
    struct Expected {
        uint32_t from;
        uint64_t hash;
    };
    const Expected expected[] = {
        {EncodingUTF8, 0xE13D8A01A5E1D034u},
        {EncodingUTF16, 0x6D99F1428FFB26A0u},
        {EncodingUTF32, 0xF71830AD741DE0A8u},
        {EncodingASCII, 0xC49C47D7B5D2EE6Du},
        {EncodingMacRoman, 0x83C10C3B2C4B2974u},
        {EncodingWindowsLatin1, 0xBB53FA3D1131FFB1u},
    };
    for (const Expected &e : expected) {
        uint64_t hash = 0xCBF29CE484222325u;
        for (int text = 0; text < 3000; ++text) {
            std::string bytes;
            const uint32_t count = next() % 24;
            for (uint32_t k = 0; k < count; ++k) {
                if (e.from == EncodingUTF16 || e.from == EncodingUTF32) {
                    uint32_t v = next() % 4 ? unitPool[next() % std::size(unitPool)] : next();
                    if (e.from == EncodingUTF16) {
                        const uint16_t u = static_cast<uint16_t>(v < 0x10000 ? v : 0xD800 + (v >> 10) % 0x800);
                        bytes.append(reinterpret_cast<const char *>(&u), 2);
                    } else {
                        bytes.append(reinterpret_cast<const char *>(&v), 4);
                    }
                } else {
                    bytes += static_cast<char>(next() % 3 ? bytePool[next() % std::size(bytePool)] : next());
                }
            }
            if (next() % 8 == 0) bytes += 'x';  // a cut-short unit
            for (const Form &to : kForms) {
                // Bytes that are not converted say nothing, and to Unknown they are in
                // the processor's order.
                if (to.code == e.from || to.code == EncodingUnknown) continue;
                hash = HashUnits(hash, devhost::ConvertBytes(bytes, e.from, to.code).value(), to.code);
            }
        }
        EXPECT_EQ(hash, e.hash) << "from " << devhost::EncodingName(e.from);
    }
}
