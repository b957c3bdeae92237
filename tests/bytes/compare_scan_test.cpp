// Every fast form of the byte comparison against the plain scan: the sign for inputs
// that differ in one byte or not at all, at every alignment of either side, through the
// form itself at every length, and through the record's choice past the length where it
// leaves the C library for a loop of its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bytes/compare_scan.h"
#include "tests/frame/kernel_sweep.h"

namespace {

int Sign(int c) { return (c > 0) - (c < 0); }

const unsigned char *U(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// b is a with its byte at `at` raised or lowered across 0x80, so that only an unsigned
// reading orders the two right; at of n or more leaves them equal.
std::string Changed(const std::string &a, size_t at, bool raise) {
    std::string b = a;
    if (at < b.size()) b[at] = static_cast<char>(raise ? (a[at] & 0x7F) | 0x80 : a[at] & 0x7F);
    if (at < b.size() && b[at] == a[at]) b[at] = static_cast<char>(a[at] ^ 1);
    return b;
}

}  // namespace

TEST(CompareScan, EveryFormGivesThePlainSignAtEveryLengthAndAlignment) {
    std::mt19937 rng(31);
    for (Isa isa : ksweep::FastIsas()) {
        const CompareKernels &k = CompareKernelsFor(isa);
        for (size_t n : ksweep::Lengths()) {
            const std::string a = ksweep::Draw(rng, std::string("\0\x7F\x80\xFF" "ab", 6), n);
            for (size_t at : {size_t{0}, n / 2, n > 0 ? n - 1 : 0, n}) {
                const std::string b = Changed(a, at, rng() & 1);
                for (size_t align = 0; align < 16; ++align) {
                    std::string pa(align, '\0'), pb(15 - align, '\0');
                    pa += a;
                    pb += b;
                    const int want = Sign(kComparePlain.compare(U(a), U(b), n));
                    ASSERT_EQ(Sign(k.compare(U(pa) + align, U(pb) + 15 - align, n)), want)
                        << IsaName(isa) << " n=" << n << " differing at " << at << " align=" << align;
                }
            }
        }
    }
}

TEST(CompareScan, EveryFormGivesThePlainSignOnInputsOfSeveralMebibytes) {
    const size_t n = (size_t{2} << 20) + 77;
    std::mt19937 rng(32);
    const std::string a = ksweep::Draw(rng, std::string("\0\x7F\x80\xFF" "ab", 6), n);
    for (Isa isa : ksweep::FastIsas()) {
        const CompareKernels &k = CompareKernelsFor(isa);
        for (size_t at : {size_t{0}, size_t{31}, size_t{127}, size_t{128}, size_t{129}, n / 2, n - 78, n - 77, n - 1, n}) {
            for (bool raise : {false, true}) {
                const std::string b = Changed(a, at, raise);
                EXPECT_EQ(Sign(CompareWith(k, U(a), U(b), n)), Sign(kComparePlain.compare(U(a), U(b), n)))
                    << IsaName(isa) << " differing at " << at;
            }
        }
    }
}
