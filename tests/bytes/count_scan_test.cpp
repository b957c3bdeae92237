// Every fast form of the occurrence count against the plain left-to-right scan, on texts
// over small alphabets where matches overlap, touch and nearly happen everywhere.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bytes/count_scan.h"
#include "tests/frame/kernel_sweep.h"

TEST(CountScan, EveryFormCountsWhatThePlainScanCounts) {
    std::mt19937 rng(9);
    std::vector<Isa> isas = ksweep::FastIsas();
    isas.push_back(Isa::Plain);  // the choice by length, memmem for the long finds included
    for (Isa isa : isas) {
        const CountKernels &k = CountKernelsFor(isa);
        for (const std::string &alphabet : {std::string("ab"), std::string("aab"), std::string("\0\x80\xFF", 3)}) {
            for (size_t n : ksweep::Lengths()) {
                const std::string text = ksweep::Draw(rng, alphabet, n);
                for (size_t lf = 1; lf <= kShortFind + 3; ++lf) {
                    // A find taken from the text where it can be, so it occurs; and one of
                    // a single repeated byte, which overlaps itself.
                    const std::string finds[] = {n >= lf ? text.substr(rng() % (n - lf + 1), lf) : ksweep::Draw(rng, alphabet, lf),
                                                 std::string(lf, alphabet[0])};
                    for (const std::string &f : finds) {
                        const auto *pf = reinterpret_cast<const unsigned char *>(f.data());
                        const auto *pt = reinterpret_cast<const unsigned char *>(text.data());
                        const size_t want = kCountPlain.countShort(pt, n, pf, lf);
                        const bool all = lf >= 2 && lf <= kShortFind;
                        const size_t wantAll = all ? kCountPlain.countAll(pt, n, pf, lf) : 0;
                        for (size_t align = 0; align < 32; align += (n > 100 ? 5 : 1)) {
                            std::vector<unsigned char> block(align + n);
                            if (n > 0) memcpy(block.data() + align, text.data(), n);
                            const size_t got = CountOccurrences(k, block.data() + align, n, pf, lf);
                            const size_t gotAll = all ? k.countAll(block.data() + align, n, pf, lf) : 0;
                            if (got != want || gotAll != wantAll) {
                                FAIL() << IsaName(isa) << " n=" << n << " lf=" << lf << " align=" << align << " got " << got
                                       << " want " << want << "; every position: got " << gotAll << " want " << wantAll;
                            }
                        }
                    }
                }
            }
        }
    }
}

// The vector forms add matches up in byte lanes and empty them before a lane can pass
// 255; texts that match at nearly every position for many blocks cross that point often.
TEST(CountScan, EveryFormCountsPastWhatAByteLaneHolds) {
    std::string cycle;
    while (cycle.size() < 40000) cycle += "ab";
    std::vector<Isa> isas = ksweep::FastIsas();
    isas.push_back(Isa::Plain);
    for (const std::string &text : {std::string(40001, 'a'), cycle}) {
        const auto *pt = reinterpret_cast<const unsigned char *>(text.data());
        for (const std::string f : {"a", "b", "aa", "ab", "aba"}) {
            const auto *pf = reinterpret_cast<const unsigned char *>(f.data());
            const size_t want = kCountPlain.countShort(pt, text.size(), pf, f.size());
            for (Isa isa : isas) {
                EXPECT_EQ(CountOccurrences(CountKernelsFor(isa), pt, text.size(), pf, f.size()), want)
                    << IsaName(isa) << " text of " << text.size() << " find " << f;
            }
        }
    }
}

TEST(CountScan, EveryFormReadsNoFurtherThanTheText) {
    ksweep::GuardedEnd guard;
    ASSERT_TRUE(guard.ok());
    for (Isa isa : ksweep::FastIsas()) {
        for (size_t n = 0; n <= 100; ++n) {
            const std::string text(n, 'a');
            for (const std::string &f : {std::string("a"), std::string("aa"), std::string("ab"), std::string("aaaaaaa"), std::string(kShortFind, 'a')}) {
                const auto *pf = reinterpret_cast<const unsigned char *>(f.data());
                EXPECT_EQ(CountOccurrences(CountKernelsFor(isa), guard.Place(text), n, pf, f.size()), n / f.size() * (f.find('b') == std::string::npos))
                    << IsaName(isa) << " n=" << n << " find " << f;
            }
        }
    }
}
