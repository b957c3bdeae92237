// Every fast form of hex encoding and decoding against the plain loops: encoding over
// bytes of every value, decoding over digits of both cases with a non-digit, or a byte
// next to a digit range, at every position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "hex/hex_kernels.h"
#include "tests/frame/kernel_sweep.h"

TEST(HexKernels, EveryFormEncodesWhatThePlainLoopEncodes) {
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const auto fast = HexKernelsFor(isa).encode;
        ksweep::SweepMarked(ksweep::AllBytes(), ksweep::AllBytes(), [&](const unsigned char *p, size_t n) {
            std::vector<char> want(2 * n + 1, 'z'), got(2 * n + 1, 'z');
            kHexPlain.encode(want.data(), p, n);
            fast(got.data(), p, n);
            return want == got;
        });
    }
}

TEST(HexKernels, EveryFormDecodesWhatThePlainLoopDecodes) {
    const std::string digits = "0123456789ABCDEFabcdef";
    // The neighbours of each range, and bytes that the case bit folds onto a letter.
    const std::string edges = std::string("/:@G`g\x10\x1A\x30\xB0\xC1\xE6\xFF\x00", 14) + ksweep::AllBytes();
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const auto fast = HexKernelsFor(isa).decode;
        ksweep::SweepMarked(digits, edges, [&](const unsigned char *p, size_t n) {
            const size_t m = n / 2;
            std::vector<unsigned char> want(m + 1, 0xA5), got(m + 1, 0xA5);
            kHexPlain.decode(want.data(), p, m);
            fast(got.data(), p, m);
            return want == got;
        });
    }
}

TEST(HexKernels, EveryFormLaysOutLinesAsThePlainLoopDoes) {
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const auto fast = HexKernelsFor(isa).lines;
        ksweep::SweepMarked(ksweep::AllBytes(), ksweep::AllBytes(), [&](const unsigned char *p, size_t n) {
            // As many whole runs as the input holds, read from its last bytes, so a read
            // past them shows; the spacer and the last byte from the input too.
            const size_t count = n / kHexLineBytes;
            if (count == 0) return true;
            const unsigned char *from = p + n - count * kHexLineBytes;
            std::vector<unsigned char> want(3 * kHexLineBytes * count + 1, 0xA5), got(want.size(), 0xA5);
            kHexPlain.lines(want.data(), from, count, p[0], p[n - 1]);
            fast(got.data(), from, count, p[0], p[n - 1]);
            return want == got;
        });
    }
}

// Outputs this large are written with streaming stores from the first aligned byte on.
TEST(HexKernels, EveryFormEncodesLargeBlocksAtEveryOutputAlignment) {
    std::mt19937 rng(8);
    const size_t n = kStreamFrom / 2 + 45;
    const std::string in = ksweep::Draw(rng, ksweep::AllBytes(), n);
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    std::vector<char> want(2 * n);
    kHexPlain.encode(want.data(), p, n);
    for (Isa isa : ksweep::FastIsas()) {
        for (size_t align : {0, 1, 2, 31}) {
            std::vector<char> got(2 * n + align);
            HexKernelsFor(isa).encode(got.data() + align, p, n);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + static_cast<long>(align)))
                << IsaName(isa) << " align=" << align;
        }
    }
}
