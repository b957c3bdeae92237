// The host's text conversion: every pair of its encodings, malformed input, the
// conversion the plug-in reaches through the resolver, and the vector form of UTF-16 to
// UTF-8 against the plain one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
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

namespace {

// UTF-16 of runs of one kind of unit after another: ASCII, units below U+0800 (one or
// two bytes in UTF-8), surrogate pairs, units of three bytes, and any unit of a pool,
// so that vectors of each kind occur and runs end at every place in them; with lone,
// one lone surrogate somewhere.
std::string RunsOfUnits16(std::mt19937 &rng, size_t count, bool lone) {
    static const uint16_t kPool[] = {'a', 0x7F, 0x80, 0xE9, 0x3B1, 0x430, 0x7FF, 0x800, 0x4E00, 0xFFFF};
    std::vector<uint16_t> units;
    while (units.size() < count) {
        const size_t run = rng() % 40, kind = rng() % 5;
        for (size_t k = 0; k < run && units.size() < count; ++k) {
            switch (kind) {
                case 0: units.push_back(static_cast<uint16_t>('a' + rng() % 26)); break;
                case 1: units.push_back(static_cast<uint16_t>(rng() % 3 == 0 ? ' ' : 0x80 + rng() % 0x780)); break;
                case 2:
                    if (units.size() + 1 < count) {
                        units.push_back(0xD83D);
                        units.push_back(static_cast<uint16_t>(0xDE00 + rng() % 80));
                    } else {
                        units.push_back('.');
                    }
                    break;
                case 3: units.push_back(static_cast<uint16_t>(rng() % 4 == 0 ? 0xE000 + rng() % 0x2000 : 0x800 + rng() % 0xD000)); break;
                default: units.push_back(kPool[rng() % std::size(kPool)]); break;
            }
        }
    }
    if (lone && count > 0) units[rng() % count] = rng() % 2 ? 0xD800 : 0xDC00;
    return std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size());
}

}  // namespace

// UTF-16 to UTF-8 a vector at a time against the plain form, over every length to 100
// units and some long ones, at odd and even offsets, with the room exactly what the text
// needs, one byte short of it, and the most the units could need.
TEST(ConvertUnicode, RunsOfUtf16BecomeWhatThePlainFormWrites) {
    std::mt19937 rng(24);
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 100; ++n) counts.push_back(n);
    for (size_t n : {size_t{1000}, size_t{4099}}) counts.push_back(n);
    std::vector<std::string> texts;
    for (size_t count : counts) {
        for (int repeat = 0; repeat < 4; ++repeat) texts.push_back(RunsOfUnits16(rng, count, repeat == 3));
    }
    // Every pattern of one- and two-byte units in each half of a vector of sixteen, and of
    // one-, two- and three-byte units in a vector of eight (then ASCII, so that the room
    // left lets the vector form take it).
    auto add = [&](const std::vector<uint16_t> &units) {
        texts.emplace_back(reinterpret_cast<const char *>(units.data()), 2 * units.size());
    };
    for (unsigned m = 0; m < 256; ++m) {
        std::vector<uint16_t> units;
        for (unsigned k = 0; k < 16; ++k) {
            const bool two = ((k < 8 ? m : ~m) >> (k % 8) & 1) != 0;
            units.push_back(static_cast<uint16_t>(two ? 0x80 + rng() % 0x780 : 0x20 + rng() % 0x60));
        }
        add(units);
    }
    for (unsigned pattern = 0; pattern < 6561; ++pattern) {  // 3 to the 8th
        std::vector<uint16_t> units(32, 'x');
        for (unsigned k = 0, p = pattern; k < 8; ++k, p /= 3) {
            const uint16_t byLength[] = {static_cast<uint16_t>(0x20 + rng() % 0x60), static_cast<uint16_t>(0x80 + rng() % 0x780),
                                         static_cast<uint16_t>(0x800 + rng() % 0xD000)};
            units[k] = byLength[p % 3];
        }
        add(units);
    }
    for (const std::string &text : texts) {
        const auto plain = devhost::internal::ConvertUnicodePlain(text, EncodingUTF16, EncodingUTF8);
        const size_t most = devhost::internal::UnicodeRoom(text.size(), EncodingUTF16, EncodingUTF8);
        for (size_t offset : {size_t{0}, size_t{1}, size_t{2}, size_t{7}}) {
            std::string in(offset, '\0');
            in += text;
            const std::string_view source = std::string_view(in).substr(offset);
            for (auto kernel : {devhost::internal::Kernel::Best, devhost::internal::Kernel::Word}) {
                SCOPED_TRACE(Hex(text) + " at offset " + std::to_string(offset));
                // Storage of exactly the room, so that the sanitized build sees a store past it.
                const size_t room = plain ? plain->size() : most;
                std::vector<unsigned char> exact(room + 1), out(most + 1);
                size_t written = 0;
                const auto result = devhost::internal::ConvertUnicodeInto(source, EncodingUTF16, EncodingUTF8, exact.data() + 1,
                                                                          room, &written, kernel);
                if (!plain) {
                    ASSERT_EQ(result, devhost::internal::UnicodeResult::Malformed);
                    continue;
                }
                ASSERT_EQ(result, devhost::internal::UnicodeResult::Done);
                ASSERT_EQ(Hex(std::string_view(reinterpret_cast<const char *>(exact.data() + 1), written)), Hex(*plain));
                ASSERT_EQ(devhost::internal::ConvertUnicodeInto(source, EncodingUTF16, EncodingUTF8, out.data() + 1, most,
                                                                &written, kernel),
                          devhost::internal::UnicodeResult::Done);
                ASSERT_EQ(Hex(std::string_view(reinterpret_cast<const char *>(out.data() + 1), written)), Hex(*plain));
                if (!plain->empty()) {
                    ASSERT_EQ(devhost::internal::ConvertUnicodeInto(source, EncodingUTF16, EncodingUTF8, out.data() + 1,
                                                                    plain->size() - 1, &written, kernel),
                              devhost::internal::UnicodeResult::TooLong);
                }
            }
        }
    }
}
