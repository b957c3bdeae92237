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
