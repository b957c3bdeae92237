// The code-table loops against their plain twins, for both code pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charsets/code_page_codec.h"
#include "tests/twin_inputs.h"

namespace {

struct DecodeForm {
    const char *name;
    void (*decode)(const unsigned char *, size_t, const uint16_t *, char *);
};
const DecodeForm kDecodeForms[] = {
    {"chosen", CodePageDecodeUnits},
    {"word", CodePageDecodeUnitsWord},
#if defined(__SSE2__)
    {"SSE2", CodePageDecodeUnitsSse2},
#endif
};

struct EncodeForm {
    const char *name;
    size_t (*encode)(const unsigned char *, size_t, const int16_t *, const int16_t (*)[256], char *);
};
const EncodeForm kEncodeForms[] = {
    {"chosen", CodePageEncodeUnits},
    {"word", CodePageEncodeUnitsWord},
#if defined(__SSE2__)
    {"SSE2", CodePageEncodeUnitsSse2},
#endif
};

TEST(CodePageFastPath, DecoderMatchesItsTwin) {
    for (const DecodeForm &form : kDecodeForms) {
        for (bool cp1252 : {false, true}) {
            twins::ForEachInput("\x80\x81\x9F\xA0\xFF\x7F", 'a', [&](const unsigned char *in, size_t n, const std::string &trace) {
                std::vector<char> fast(2 * n + 1), plain(2 * n + 1);
                form.decode(in, n, CodePageToUnicode(cp1252), fast.data());
                CodePageDecodeUnitsPlain(in, n, CodePageToUnicode(cp1252), plain.data());
                ASSERT_EQ(0, memcmp(fast.data(), plain.data(), 2 * n)) << trace << ", Windows-1252 " << cp1252 << ", " << form.name;
            });
        }
    }
}

// The units are read bytewise from the input, so every alignment of a unit is covered
// too. Specials are bytes of units: a high byte above 0 puts the unit outside ASCII.
TEST(CodePageFastPath, EncoderMatchesItsTwin) {
    for (const EncodeForm &form : kEncodeForms) {
        for (bool cp1252 : {false, true}) {
            twins::ForEachInput(std::string_view("\x80\x00\x01\x20\xFF\xAC\x7F", 7), 'a',
                                [&](const unsigned char *in, size_t n, const std::string &trace) {
                                    size_t count = n / 2;
                                    std::vector<char> fast(count + 1), plain(count + 1);
                                    size_t a = form.encode(in, count, CodePagePageOf(cp1252), CodePageByteOf(cp1252), fast.data());
                                    size_t b = CodePageEncodeUnitsPlain(in, count, CodePagePageOf(cp1252), CodePageByteOf(cp1252), plain.data());
                                    ASSERT_EQ(a, b) << trace << ", " << form.name;
                                    ASSERT_EQ(0, memcmp(fast.data(), plain.data(), a)) << trace << ", Windows-1252 " << cp1252 << ", " << form.name;
                                });
        }
    }
}

}  // namespace
