// Every fast form of the range scans and the printable filter against the plain loop.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "bytes/ascii_scan.h"
#include "tests/frame/kernel_sweep.h"

namespace {

// Both bounds are inclusive: a byte b is inside when first <= b <= last.
struct Range {
    unsigned char first, last;
};
// Indexed by mode, in step with inRange[mode] of the kernels. The ranges only choose which bytes
// are fed in as passing or failing; the verdict itself comes from comparing the fast form with the
// plain one.
constexpr Range kRanges[3] = {{0x00, 0x7F}, {0x20, 0x7F}, {0x20, 0xFF}};

}  // namespace

TEST(AsciiScan, EveryFormAgreesWithThePlainLoopInEveryMode) {
    for (Isa isa : ksweep::FastIsas()) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(IsaName(isa)) + " mode " + std::to_string(mode));
            const Range r = kRanges[mode];
            const auto in = [r](unsigned char b) { return b >= r.first && b <= r.last; };
            const auto fast = AsciiKernelsFor(isa).inRange[mode];
            const auto plain = kAsciiPlain.inRange[mode];
            // The first set holds the bytes the mode accepts, the second those it rejects. For
            // mode 1 that is 0x20 to 0x7F against 0x00 to 0x1F and 0x80 to 0xFF.
            ksweep::SweepMarked(ksweep::BytesWhere(in), ksweep::BytesWhere([&](unsigned char b) { return !in(b); }),
                                [&](const unsigned char *p, size_t n) { return fast(p, n) == plain(p, n); });
        }
    }
}

TEST(AsciiScan, EveryFormReplacesTheBytesThePlainLoopReplaces) {
    // 0x7F belongs to the kept bytes here, as it does in the range of mode 1.
    const std::string printable = ksweep::BytesWhere([](unsigned char b) { return b >= 0x20 && b <= 0x7F; });
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const auto fast = AsciiKernelsFor(isa).replace;
        // A mostly printable text, and then bytes of every value.
        for (const std::string &good : {printable, ksweep::AllBytes()}) {
            ksweep::SweepMarked(good, ksweep::AllBytes(), [&](const unsigned char *p, size_t n) {
                // Both buffers are one byte longer than the output and start out as 0xA5. The
                // whole vectors are compared, so a form that writes a different value at index n
                // is caught as well as one that gets a byte wrong.
                std::vector<unsigned char> want(n + 1, 0xA5), got(n + 1, 0xA5);
                kAsciiPlain.replace(want.data(), p, n, '.');
                fast(got.data(), p, n, '.');
                return want == got;
            });
        }
    }
}

// Outputs this large are written with streaming stores from the first aligned byte on.
TEST(AsciiScan, EveryFormReplacesInLargeBlocksAtEveryOutputAlignment) {
    std::mt19937 rng(3);
    // The length must stay at or above kStreamFrom, or the large-block path is no longer what runs
    // here.
    const size_t n = kStreamFrom + 45;
    const std::string in = ksweep::Draw(rng, ksweep::AllBytes(), n);
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    std::vector<unsigned char> want(n);
    kAsciiPlain.replace(want.data(), p, n, '#');
    for (Isa isa : ksweep::FastIsas()) {
        for (size_t align : {0, 1, 2, 31}) {
            // The output starts align bytes into its own block, while the input stays where it is,
            // so only the alignment of the output changes between rounds.
            std::vector<unsigned char> got(n + align);
            AsciiKernelsFor(isa).replace(got.data() + align, p, n, '#');
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + static_cast<long>(align)))
                << IsaName(isa) << " align=" << align;
        }
    }
}
