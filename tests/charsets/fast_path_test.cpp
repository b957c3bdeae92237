// The code-table kernels this processor runs against the plain ones, for both code pages.
// Outputs are exactly as large as the contract allows, so the sanitized build catches a
// store past them; short inputs also end at an unreadable page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "charsets/code_page_codec.h"
#include "tests/frame/kernel_sweep.h"
#include "tests/twin_inputs.h"

namespace {

// The bytes that decode through a lookup (0x80-0x9F, the undefined ones among them) and
// their neighbours.
constexpr std::string_view kDecodeSpecials("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF\x7F\x00", 11);

TEST(CodePageKernels, DecodersMatchThePlainOne) {
    for (Isa isa : ksweep::FastIsas()) {
        const CodePageKernels &fast = CodePageKernelsFor(isa);
        for (bool cp1252 : {false, true}) {
            const CodePage &page = CodePageOf(cp1252);
            twins::ForEachInput(kDecodeSpecials, 'a', [&](const unsigned char *in, size_t n, const std::string &trace) {
                std::vector<char> got(2 * n), want(2 * n);
                fast.decode(in, n, page, got.data());
                kCodePagePlain.decode(in, n, page, want.data());
                ASSERT_EQ(got, want) << trace << ", Windows-1252 " << cp1252 << ", " << IsaName(isa);
            });
        }
    }
}

// Outputs this large are written with streaming stores from the first aligned unit on,
// and with ordinary ones at an odd address.
TEST(CodePageKernels, DecodersWriteLargeBlocksAtEveryOutputAlignment) {
    std::mt19937 rng(8);
    const size_t n = kStreamFrom / 2 + 45;
    const std::string in = ksweep::Draw(rng, ksweep::AllBytes(), n);
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    for (bool cp1252 : {false, true}) {
        const CodePage &page = CodePageOf(cp1252);
        std::vector<char> want(2 * n);
        kCodePagePlain.decode(p, n, page, want.data());
        for (Isa isa : ksweep::FastIsas()) {
            for (size_t align : {0, 1, 2, 30, 31}) {
                std::vector<char> got(2 * n + align);
                CodePageKernelsFor(isa).decode(p, n, page, got.data() + align);
                ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + static_cast<long>(align)))
                    << IsaName(isa) << " align=" << align << ", Windows-1252 " << cp1252;
            }
        }
    }
}

// Units that take each path of the encoders: kept as they are, C1 controls (kept only by
// ISO 8859-1), Windows-1252's characters from U+0100 up and their neighbours inside and
// outside the ranges the vector forms test, units with no byte, and surrogates, paired
// and lone.
constexpr uint16_t kUnits[] = {'a',    0x0000, 0x007F, 0x0080, 0x0081, 0x009F, 0x00A0, 0x00E9, 0x00FF, 0x0100,
                               0x0151, 0x0152, 0x0153, 0x0192, 0x0193, 0x02C6, 0x02DC, 0x02DD, 0x0410, 0x2012,
                               0x2013, 0x2014, 0x20AC, 0x2122, 0x2123, 0x4E00, 0xD83D, 0xDE00, 0xDC00, 0xFFFF};

struct UnitCase {
    std::vector<uint16_t> units;
    std::string what;
};

// Units drawn from kUnits, a high surrogate mostly followed by its low half.
std::vector<uint16_t> RandomUnits(std::mt19937 &rng, size_t count) {
    std::vector<uint16_t> units;
    while (units.size() < count) {
        const uint16_t u = kUnits[rng() % std::size(kUnits)];
        units.push_back(u);
        if (u == 0xD83D && units.size() < count && rng() % 4 != 0) units.push_back(0xDE00);
    }
    return units;
}

// Runs of one kind of unit after another (all kept, all dropped, pairs, mixed), so that
// whole vectors of each kind occur and runs end at every place in a vector.
std::vector<uint16_t> RunsOfUnits(std::mt19937 &rng, size_t count) {
    std::vector<uint16_t> units;
    while (units.size() < count) {
        const size_t run = rng() % 40, kind = rng() % 4;
        for (size_t k = 0; k < run && units.size() < count; ++k) {
            switch (kind) {
                case 0: units.push_back(static_cast<uint16_t>('a' + rng() % 26)); break;
                case 1: units.push_back(static_cast<uint16_t>(0x4E00 + rng() % 0x5000)); break;
                case 2:
                    units.push_back(0xD83D);
                    if (units.size() < count) units.push_back(static_cast<uint16_t>(0xDE00 + rng() % 80));
                    break;
                default: units.push_back(kUnits[rng() % std::size(kUnits)]); break;
            }
        }
    }
    return units;
}

std::vector<UnitCase> EncoderCases() {
    std::mt19937 rng(20261224);
    std::vector<UnitCase> cases;
    for (size_t n = 0; n <= 100; ++n) cases.push_back({RandomUnits(rng, n), "random units"});
    for (size_t n : {size_t{1000}, size_t{4099}, size_t{65536 + 13}}) {
        cases.push_back({RandomUnits(rng, n), "random units"});
        cases.push_back({RunsOfUnits(rng, n), "runs of units"});
    }
    for (size_t n = 1; n <= 100; ++n) cases.push_back({RunsOfUnits(rng, n), "runs of units"});
    // Each unit at every position of a run of kept units and of a run of dropped ones.
    for (uint16_t filler : {uint16_t{'a'}, uint16_t{0x4E00}}) {
        for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16}, size_t{17}, size_t{33}}) {
            for (uint16_t u : kUnits) {
                for (size_t at = 0; at < n; ++at) {
                    std::vector<uint16_t> units(n, filler);
                    units[at] = u;
                    cases.push_back({units, "unit " + std::to_string(u) + " at " + std::to_string(at) + " among " +
                                                std::to_string(filler)});
                }
            }
        }
    }
    return cases;
}

// Units are read bytewise, so odd alignments put every unit across its natural boundary.
TEST(CodePageKernels, EncodersMatchThePlainOne) {
    const std::vector<UnitCase> cases = EncoderCases();
    ksweep::GuardedEnd guard;
    ASSERT_TRUE(guard.ok());
    for (Isa isa : ksweep::FastIsas()) {
        const CodePageKernels &fast = CodePageKernelsFor(isa);
        for (bool cp1252 : {false, true}) {
            const CodePage &page = CodePageOf(cp1252);
            for (const UnitCase &c : cases) {
                const size_t count = c.units.size();
                const std::string bytes(reinterpret_cast<const char *>(c.units.data()), 2 * count);
                std::vector<char> want(count);
                const size_t wanted = kCodePagePlain.encode(reinterpret_cast<const unsigned char *>(bytes.data()), count, page, want.data());
                auto check = [&](const unsigned char *in, const std::string &where) {
                    std::vector<char> got(count);
                    const size_t written = fast.encode(in, count, page, got.data());
                    ASSERT_EQ(wanted, written) << c.what << ", " << count << " units, " << where << ", Windows-1252 " << cp1252 << ", " << IsaName(isa);
                    ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(written), want.begin())) << c.what << ", " << count << " units, " << where << ", Windows-1252 " << cp1252 << ", " << IsaName(isa);
                };
                const size_t aligns = count <= 100 ? 32 : 4;
                for (size_t align = 0; align < aligns; ++align) {
                    std::vector<unsigned char> block(align + bytes.size());
                    if (!bytes.empty()) memcpy(block.data() + align, bytes.data(), bytes.size());
                    check(block.data() + align, "alignment " + std::to_string(align));
                    if (HasFatalFailure()) return;
                }
                if (count <= 100) check(guard.Place(bytes), "at a guard page");
                if (HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
