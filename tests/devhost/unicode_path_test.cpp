// Well-formed text among UTF-8, UTF-16 and UTF-32 skips iconv; it must come out exactly as
// iconv writes it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "tests/harness.h"

namespace {

std::string ByIconv(const std::string &bytes, const char *from, const char *to) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(bytes.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char *o = &out[0];
    size_t oLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &oLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - oLeft);
    return out;
}

struct Form {
    uint32_t code;
    const char *iconvName;
};

}  // namespace

TEST(ConvertBytes, WellFormedUnicodeMatchesIconv) {
    const std::string fault = rbtest::IconvUnicodeFault();
    if (!fault.empty()) GTEST_SKIP() << fault << " on this processor";
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const Form forms[] = {{EncodingUTF8, "UTF-8"}, {EncodingUTF16, "UTF-16LE"}, {EncodingUTF32, "UTF-32LE"}};
#else
    const Form forms[] = {{EncodingUTF8, "UTF-8"}, {EncodingUTF16, "UTF-16BE"}, {EncodingUTF32, "UTF-32BE"}};
#endif
    // Every boundary of the encodings, and random text over all planes.
    std::vector<std::string> texts = {"", "a", "\x7F\xC2\x80", "\xDF\xBF\xE0\xA0\x80", "\xED\x9F\xBF\xEE\x80\x80",
                                      "\xEF\xBF\xBF\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF" "bom"};
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        std::string text;
        for (int k = 0; k < 40; ++k) {
            uint32_t c = random() % 0x110000;
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            if (random() % 2) c %= 0x800;
            text += rbtest::Utf8(c);
        }
        texts.push_back(text);
    }
    for (const std::string &utf8 : texts) {
        for (const Form &from : forms) {
            const std::string source = ByIconv(utf8, "UTF-8", from.iconvName);
            for (const Form &to : forms) {
                SCOPED_TRACE(rbtest::Hex(source) + " " + from.iconvName + " to " + to.iconvName);
                auto converted = devhost::ConvertBytes(source, from.code, to.code);
                ASSERT_TRUE(converted.has_value());
                EXPECT_EQ(*converted, ByIconv(source, from.iconvName, to.iconvName));
            }
        }
    }
}

namespace {

// Units of one form written in the processor's order.
std::string UnitsOf(uint32_t form, const std::vector<uint32_t> &units) {
    std::string bytes;
    for (uint32_t u : units) {
        if (form == EncodingUTF8) {
            bytes += static_cast<char>(u);
        } else if (form == EncodingUTF16) {
            char16_t v = static_cast<char16_t>(u);
            bytes.append(reinterpret_cast<const char *>(&v), 2);
        } else {
            char32_t v = u;
            bytes.append(reinterpret_cast<const char *>(&v), 4);
        }
    }
    return bytes;
}

// What stops a run of ASCII, per source form, as units: characters of every length in
// the target, the last ASCII unit and the first beyond it, and malformed units.
std::vector<std::vector<uint32_t>> Interesting(uint32_t form) {
    if (form == EncodingUTF8) {
        return {{0x7F},       {0xC2, 0x80}, {0xC3, 0xA9},       {0xE0, 0xA0, 0x80}, {0xEF, 0xBF, 0xBF},
                {0xF0, 0x9F, 0x98, 0x80},   {0xF4, 0x8F, 0xBF, 0xBF},                {0x80},
                {0xC0, 0xAF}, {0xFF},       {0xE2, 0x82},       {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}};
    }
    if (form == EncodingUTF16) {
        return {{0x7F}, {0x80}, {0xFF}, {0x100}, {0x7FF}, {0x800}, {0xFFFF}, {0xD83D, 0xDE00}, {0xD800}, {0xDC00}, {0xDBFF, 0x41}};
    }
    return {{0x7F}, {0x80}, {0xFF}, {0x800}, {0xFFFF}, {0x10000}, {0x10FFFF}, {0xD800}, {0x110000}, {0x80000000}};
}

}  // namespace

// The run-copying form against the plain one: every length to 100 units, each offset of
// the input and the output, and a unit that ends a run at every position (first, last,
// across each block). The room is given exactly, then one byte short.
TEST(ConvertUnicode, FastFormsWriteWhatThePlainFormWrites) {
    const uint32_t forms[] = {EncodingUTF8, EncodingUTF16, EncodingUTF32};
    const devhost::internal::Kernel kernels[] = {devhost::internal::Kernel::Best, devhost::internal::Kernel::Word};
    std::mt19937 random(11);
    std::vector<unsigned char> in(600), out(1600);
    for (uint32_t from : forms) {
        const auto interesting = Interesting(from);
        for (size_t length = 0; length <= 100; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::vector<uint32_t> units(length);
                for (auto &u : units) u = 0x20 + random() % 0x5F;
                if (at < length) {
                    const auto &put = interesting[random() % interesting.size()];
                    for (size_t k = 0; k < put.size() && at + k < length; ++k) units[at + k] = put[k];
                }
                const std::string text = UnitsOf(from, units);
                const size_t inOffset = random() % 16;
                std::memcpy(in.data() + inOffset, text.data(), text.size());
                const std::string_view source(reinterpret_cast<const char *>(in.data() + inOffset), text.size());
                for (uint32_t to : forms) {
                    if (to == from) continue;
                    const auto plain = devhost::internal::ConvertUnicodePlain(text, from, to);
                    for (auto kernel : kernels) {
                        SCOPED_TRACE(rbtest::Hex(text) + " from " + std::to_string(from) + " to " + std::to_string(to));
                        const size_t outOffset = random() % 16;
                        const size_t room = plain ? plain->size() : devhost::internal::UnicodeRoom(text.size(), from, to);
                        size_t written = 0;
                        auto result = devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset,
                                                                             room, &written, kernel);
                        if (!plain) {
                            EXPECT_EQ(result, devhost::internal::UnicodeResult::Malformed);
                            continue;
                        }
                        ASSERT_EQ(result, devhost::internal::UnicodeResult::Done);
                        EXPECT_EQ(rbtest::Hex(std::string_view(reinterpret_cast<const char *>(out.data() + outOffset), written)),
                                  rbtest::Hex(*plain));
                        if (room > 0) {
                            EXPECT_EQ(devhost::internal::ConvertUnicodeInto(source, from, to, out.data() + outOffset,
                                                                             room - 1, &written, kernel),
                                      devhost::internal::UnicodeResult::TooLong);
                        }
                    }
                }
            }
        }
    }
}

// Long texts of mixed scripts, through the host's own conversion as the plug-in calls it.
TEST(ConvertUnicode, LongMixedTextMatchesThePlainForm) {
    std::mt19937 random(5);
    const uint32_t pool[] = {'a', ' ', '<', 0xE9, 0x3B1, 0x4E2D, 0xFFFD, 0x1F600};
    for (size_t length : {1000, 4099, 65537}) {
        std::string utf8;
        while (utf8.size() < length) {
            // Runs of ASCII of every length between the others.
            for (uint32_t k = random() % 40; k > 0; --k) utf8 += static_cast<char>('a' + random() % 26);
            utf8 += rbtest::Utf8(pool[random() % (sizeof pool / sizeof pool[0])]);
        }
        const std::string utf16 = *devhost::internal::ConvertUnicodePlain(utf8, EncodingUTF8, EncodingUTF16);
        EXPECT_EQ(devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16), utf16);
        EXPECT_EQ(devhost::ConvertBytes(utf16, EncodingUTF16, EncodingUTF8), utf8);
        EXPECT_EQ(devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF32),
                  devhost::internal::ConvertUnicodePlain(utf8, EncodingUTF8, EncodingUTF32));
    }
}

namespace {

// Well-formed UTF-8 of exactly length bytes, characters of every length drawn at random,
// the bounds of each length among them.
std::string MixedUtf8(size_t length, std::mt19937 &random) {
    const uint32_t bounds[] = {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000}, span[] = {0x80, 0x780, 0xF800, 0x100000};
    std::string text;
    while (text.size() < length) {
        const size_t bytes = 1 + random() % (length - text.size() < 4 ? length - text.size() : 4);
        uint32_t c = least[bytes - 1] + random() % span[bytes - 1];
        if (random() % 8 == 0) c = bounds[2 * (bytes - 1) + random() % 2];
        if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
        text += rbtest::Utf8(c);
    }
    return text;
}

// What the vector form must leave to the character-at-a-time one: truncated characters,
// overlong forms, surrogates, code points past U+10FFFF, continuations where none belongs.
const char *const kMalformedUtf8[] = {"\xC3",         "\xE2\x82",         "\xF0\x9F\x98",     "\x80",
                                      "\xBF\xBF",     "\xC3\xA9\x80",     "\xE2\x82\xAC\x80", "\xC0\xAF",
                                      "\xC1\xBF",     "\xE0\x9F\xBF",     "\xF0\x8F\xBF\xBF", "\xED\xA0\x80",
                                      "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80",
                                      "\xFF",         "\xFE\x41",         "\xC2\x41",         "\xE1\x80\x41",
                                      "\xF1\x80\x80\x41"};

}  // namespace

// UTF-8 of characters of every length, as the vector form takes it, against the plain
// form: every length to 100 bytes at every alignment, well formed and with a malformed
// sequence at each position (so at each place in a window and across windows), then
// long texts. Each input and output is a block of its own exact size, and the room is
// given exactly, then one byte short.
TEST(ConvertUnicode, Utf8OfEveryCharacterLengthMatchesThePlainForm) {
    std::mt19937 random(13);
    const size_t pieces = sizeof kMalformedUtf8 / sizeof kMalformedUtf8[0];
    auto check = [&](const std::string &text, size_t align) {
        std::vector<unsigned char> in(align + text.size());
        if (!text.empty()) std::memcpy(in.data() + align, text.data(), text.size());
        const std::string_view source(reinterpret_cast<const char *>(in.data() + align), text.size());
        for (uint32_t to : {EncodingUTF16, EncodingUTF32}) {
            SCOPED_TRACE(rbtest::Hex(text) + " at alignment " + std::to_string(align) + " to " + std::to_string(to));
            const auto plain = devhost::internal::ConvertUnicodePlain(text, EncodingUTF8, to);
            const size_t room = plain ? plain->size() : devhost::internal::UnicodeRoom(text.size(), EncodingUTF8, to);
            for (auto kernel : {devhost::internal::Kernel::Best, devhost::internal::Kernel::Word}) {
                std::vector<unsigned char> out(align + room);
                size_t written = 0;
                const auto result = devhost::internal::ConvertUnicodeInto(source, EncodingUTF8, to, out.data() + align,
                                                                          room, &written, kernel);
                if (!plain) {
                    ASSERT_EQ(result, devhost::internal::UnicodeResult::Malformed);
                    continue;
                }
                ASSERT_EQ(result, devhost::internal::UnicodeResult::Done);
                ASSERT_EQ(rbtest::Hex(std::string_view(reinterpret_cast<const char *>(out.data() + align), written)),
                          rbtest::Hex(*plain));
                if (room > 0) {
                    ASSERT_EQ(devhost::internal::ConvertUnicodeInto(source, EncodingUTF8, to, out.data() + align,
                                                                    room - 1, &written, kernel),
                              devhost::internal::UnicodeResult::TooLong);
                }
            }
        }
    };
    for (size_t length = 0; length <= 100; ++length) {
        for (size_t align = 0; align < 32; ++align) {
            check(MixedUtf8(length, random), align);
            for (size_t at = 0; at < length; ++at) {
                std::string text = MixedUtf8(length, random);
                text.replace(at, std::string::npos, kMalformedUtf8[(at + align) % pieces]);
                check(text + MixedUtf8(length - (text.size() < length ? text.size() : length), random), align);
            }
        }
    }
    for (size_t length : {5000, 70001}) {
        for (size_t align = 0; align < 8; ++align) {
            check(MixedUtf8(length, random), align);
            std::string text = MixedUtf8(length, random);
            const size_t at = random() % length;
            text.replace(at, 0, kMalformedUtf8[random() % pieces]);
            check(text, align);
        }
    }
}
