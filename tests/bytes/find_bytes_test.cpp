// The two-way search against the naive one, on texts and finds over alphabets of two and
// three letters, where finds are periodic, nearly periodic and overlap themselves: the
// cases where a wrong shift or a wrongly kept match would skip an occurrence.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "bytes/find_bytes.h"

namespace {

const unsigned char *Naive(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    for (size_t i = 0; i + lf <= n; ++i) {
        if (memcmp(p + i, f, lf) == 0) return p + i;
    }
    return nullptr;
}

std::string Draw(std::mt19937 &rng, const std::string &alphabet, size_t n) {
    std::string s(n, '\0');
    for (char &c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

}  // namespace

TEST(TwoWayFind, FindsWhatTheNaiveSearchFinds) {
    std::mt19937 rng(22);
    for (const std::string &alphabet : {std::string("ab"), std::string("abc"), std::string("\0\xFF", 2)}) {
        for (int round = 0; round < 4000; ++round) {
            const size_t n = rng() % 80;
            const std::string text = Draw(rng, alphabet, n);
            const size_t lf = 1 + rng() % 24;
            std::string f;
            switch (round % 3) {
                case 0: f = Draw(rng, alphabet, lf); break;
                case 1: {  // periodic: a short word repeated, sometimes with its last byte changed
                    const std::string word = Draw(rng, alphabet, 1 + rng() % 4);
                    while (f.size() < lf) f += word;
                    f.resize(lf);
                    if (rng() % 2) f.back() = alphabet[rng() % alphabet.size()];
                    break;
                }
                default: f = n >= lf ? text.substr(rng() % (n - lf + 1), lf) : Draw(rng, alphabet, lf); break;
            }
            const auto *pt = reinterpret_cast<const unsigned char *>(text.data());
            const auto *pf = reinterpret_cast<const unsigned char *>(f.data());
            ASSERT_EQ(TwoWayFind(pt, n, pf, lf), Naive(pt, n, pf, lf)) << "text " << text << " find " << f;
        }
    }
}

TEST(TwoWayFind, EmptyFindIsAtTheStartAndLongerFindIsNowhere) {
    const unsigned char text[] = "abc";
    EXPECT_EQ(TwoWayFind(text, 3, text, 0), text);
    EXPECT_EQ(TwoWayFind(text, 2, text, 3), nullptr);
}
