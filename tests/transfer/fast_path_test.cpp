// The URL coders and the quoted-printable decoder against their plain twins.
#include <gtest/gtest.h>

#include <vector>

#include "tests/twin_inputs.h"
#include "transfer/qp_codec.h"
#include "transfer/url_codec.h"

namespace {

TEST(UrlFastPath, EncoderMatchesItsTwin) {
    for (bool form : {false, true}) {
        twins::ForEachInput(std::string_view(" +%!*-.@_~/\x7F\x80\xFF" "aZ09", 17), 'a',
                            [&](const unsigned char *in, size_t n, const std::string &trace) {
                                std::vector<unsigned char> fast(3 * n + 4), plain(3 * n + 4);
                                size_t length = UrlEncodeBytesPlain(in, n, form, plain.data());
                                ASSERT_EQ(UrlEncodeBytes(in, n, form, fast.data()), length) << trace;
                                ASSERT_EQ(0, memcmp(fast.data(), plain.data(), length)) << trace << ", form " << form;
                            });
    }
}

TEST(UrlFastPath, DecoderMatchesItsTwin) {
    struct Form {
        const char *name;
        size_t (*decode)(const unsigned char *, size_t, bool, unsigned char *);
    };
    const Form forms[] = {
        {"chosen", UrlDecodeBytes},
        {"word", UrlDecodeBytesWord},
#if defined(__SSE2__)
        {"SSE2", UrlDecodeBytesSse2},
#endif
    };
    for (const Form &f : forms) {
        for (bool form : {false, true}) {
            twins::ForEachInput("%%%+0aFgZ\xFF", 'x', [&](const unsigned char *in, size_t n, const std::string &trace) {
                std::vector<unsigned char> fast(n + 1), plain(n + 1);
                size_t a = f.decode(in, n, form, fast.data());
                size_t b = UrlDecodeBytesPlain(in, n, form, plain.data());
                ASSERT_EQ(a, b) << trace << ", " << f.name;
                ASSERT_EQ(0, memcmp(fast.data(), plain.data(), a)) << trace << ", form " << form << ", " << f.name;
            });
        }
    }
}

TEST(QuotedPrintableFastPath, DecoderMatchesItsTwin) {
    struct Form {
        const char *name;
        size_t (*decode)(const unsigned char *, size_t, unsigned char *);
    };
    const Form forms[] = {
        {"chosen", QpDecodeBytes},
        {"word", QpDecodeBytesWord},
#if defined(__SSE2__)
        {"SSE2", QpDecodeBytesSse2},
#endif
    };
    for (const Form &form : forms) {
        twins::ForEachInput("===\r\n \t0aFg\xFF", 'x', [&](const unsigned char *in, size_t n, const std::string &trace) {
            std::vector<unsigned char> fast(n + 1), plain(n + 1);
            size_t a = form.decode(in, n, fast.data());
            size_t b = QpDecodeBytesPlain(in, n, plain.data());
            ASSERT_EQ(a, b) << trace << ", " << form.name;
            ASSERT_EQ(0, memcmp(fast.data(), plain.data(), a)) << trace << ", " << form.name;
        });
    }
}

}  // namespace
