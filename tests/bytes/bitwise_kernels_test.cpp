// Every fast form of the bitwise combination, with b repeated over a of every small
// length, against the definition out[i] = a[i] op b[i mod lb].
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bytes/bitwise_kernels.h"
#include "tests/frame/kernel_sweep.h"

namespace {

// The model the kernels are held to: op 0 is AND, 1 is OR and any other value XOR. b may be empty
// only when a is empty too, since the index is taken modulo its size. With a of 5 bytes and b of
// 2, the bytes of b are used in the order 0 1 0 1 0.
std::string Combined(int op, const std::string &a, const std::string &b) {
    std::string r(a.size(), '\0');
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = a[i], y = b[i % b.size()];
        r[i] = static_cast<char>(op == 0 ? x & y : op == 1 ? x | y : x ^ y);
    }
    return r;
}

}  // namespace

TEST(BitwiseKernels, EveryFormRepeatsBOfEveryLengthAtEveryAlignment) {
    std::mt19937 rng(5);
    std::vector<size_t> keys;
    // Every short length is tried; the longer ones that follow include values on and just below
    // powers of two, such as 511 and 512, and one of 5000 for a b that can outlast a.
    for (size_t lb = 1; lb <= 70; ++lb) keys.push_back(lb);
    for (size_t lb : {96, 100, 511, 512, 1000, 1023, 1024, 1500, 5000}) keys.push_back(lb);
    std::vector<Isa> isas = ksweep::FastIsas();
    isas.push_back(Isa::Plain);  // the period layout, over the plain kernels
    const std::string any = ksweep::AllBytes();
    for (Isa isa : isas) {
        const BitwiseKernels &k = BitwiseKernelsFor(isa);
        for (size_t n : ksweep::Lengths()) {
            const std::string a = ksweep::Draw(rng, any, n);
            for (size_t lb : keys) {
                const std::string b = ksweep::Draw(rng, any, lb);
                for (int op = 0; op < 3; ++op) {
                    const std::string want = Combined(op, a, b);
                    // Long texts take only the offsets 0, 7, 14, 21 and 28, which keeps the number
                    // of combinations down; texts of up to 100 bytes take all 32.
                    for (size_t align = 0; align < 32; align += (n > 100 ? 7 : 1)) {
                        // Each text in a block of its own size, at its own alignment.
                        std::vector<unsigned char> pa(align + n), pb(lb + (align * 5) % 32), out(n + (align * 3) % 32);
                        // The factors 5 and 3 are odd, so as align runs from 0 to 31 the offsets
                        // of b and of the output also pass through all 32 values, in another
                        // order. At align 7, a starts at 7, b at 35 mod 32 = 3 and the output at
                        // 21.
                        unsigned char *ia = pa.data() + align, *ib = pb.data() + (align * 5) % 32;
                        unsigned char *io = out.data() + (align * 3) % 32;
                        // With n and align both 0 the vector is empty and its pointer may be null,
                        // which memcpy does not allow even for a length of 0.
                        if (n > 0) memcpy(ia, a.data(), n);
                        memcpy(ib, b.data(), lb);
                        CombineRepeated(k, op, io, ia, n, ib, lb);
                        if (std::string(reinterpret_cast<char *>(io), n) != want) {
                            // FAIL leaves the test at the first mismatch, so one broken kernel
                            // does not flood the log with every later combination.
                            FAIL() << IsaName(isa) << " op=" << op << " n=" << n << " lb=" << lb << " align=" << align;
                        }
                    }
                }
            }
        }
    }
}

TEST(BitwiseKernels, EveryFormReadsNoFurtherThanAOrB) {
    // Two guards are needed because a and b have to be in place at the same time during one call.
    ksweep::GuardedEnd ga, gb;
    ASSERT_TRUE(ga.ok() && gb.ok());
    std::mt19937 rng(6);
    const std::string any = ksweep::AllBytes();
    for (Isa isa : ksweep::FastIsas()) {
        for (size_t n = 0; n <= 100; ++n) {
            // The lengths lie around 4, 32 and 64, and 101 is longer than any a in this test, so b
            // is also tried where only its beginning is used.
            for (size_t lb : {1, 3, 4, 7, 31, 32, 33, 64, 65, 100, 101}) {
                const std::string a = ksweep::Draw(rng, any, n), b = ksweep::Draw(rng, any, lb);
                std::vector<unsigned char> out(n);
                CombineRepeated(BitwiseKernelsFor(isa), 2, out.data(), ga.Place(a), n, gb.Place(b), lb);
                ASSERT_EQ(std::string(out.begin(), out.end()), Combined(2, a, b))
                    << IsaName(isa) << " n=" << n << " lb=" << lb;
            }
        }
    }
}

// Outputs this large are written with streaming stores from the first aligned byte on.
TEST(BitwiseKernels, EveryFormCombinesLargeBlocksAtEveryOutputAlignment) {
    std::mt19937 rng(4);
    const size_t n = kStreamFrom + 45;
    // b is as long as a, so it is never repeated here and byte i of a meets byte i of b.
    const std::string a = ksweep::Draw(rng, ksweep::AllBytes(), n), b = ksweep::Draw(rng, ksweep::AllBytes(), n);
    for (int op = 0; op < 3; ++op) {
        const std::string want = Combined(op, a, b);
        for (Isa isa : ksweep::FastIsas()) {
            for (size_t align : {0, 1, 2, 31}) {
                std::vector<unsigned char> got(n + align);
                CombineRepeated(BitwiseKernelsFor(isa), op, got.data() + align, reinterpret_cast<const unsigned char *>(a.data()),
                                n, reinterpret_cast<const unsigned char *>(b.data()), n);
                // The first align bytes are only padding that shifts the output, so the comparison
                // starts behind them.
                ASSERT_EQ(std::string(got.begin() + static_cast<long>(align), got.end()), want)
                    << IsaName(isa) << " op=" << op << " align=" << align;
            }
        }
    }
}
