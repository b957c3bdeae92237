// Well-formed text among UTF-8, UTF-16 and UTF-32 skips iconv; it must come out exactly as
// iconv writes it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "devhost/devhost.h"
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
    const Form forms[] = {{EncodingUTF8, "UTF-8"}, {EncodingUTF16, "UTF-16LE"}, {EncodingUTF32, "UTF-32LE"}};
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
