/*
 * Checks that the ways of reading a hex digit agree: the scalar function, the lookup tables and,
 * on x86, two AVX2 forms. The scalar function and both tables are first held against a plain
 * search of the digit texts. The lenient table then serves as the reference for the vector forms,
 * so a failure in the first test puts the vector results in doubt too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/cpu.h"
#include "frame/hex_digits.h"
#include "frame/x86.h"

// The tables differ only in what a non-digit gives: for 'G' the strict one holds -1 and the
// lenient one 0, which cannot be told from the digit '0'.
TEST(HexDigitValue, EveryByteAgainstBothDigitTexts) {
    const char *upper = "0123456789ABCDEF";
    const char *lower = "0123456789abcdef";
    constexpr HexValueTable lenient = MakeHexValueTable(0);
    constexpr HexValueTable strict = MakeHexValueTable(-1);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        int expected = -1;
        for (int v = 0; v < 16; ++v) {
            if (c == static_cast<unsigned char>(upper[v]) || c == static_cast<unsigned char>(lower[v])) expected = v;
        }
        EXPECT_EQ(HexDigitValue(static_cast<uint32_t>(c)), expected);
        EXPECT_EQ(strict.value[c], expected);
        EXPECT_EQ(lenient.value[c], expected < 0 ? 0 : expected);
    }
    for (int v = 0; v < 16; ++v) EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(kHexDigits[v])), v);
}

// Cutting 0x0141 to a byte would read it as 'A', or 10; 0x10030 does the same to a cut at 16 bits,
// which leaves '0'.
TEST(HexDigitValue, UnitsBeyondAByteAreNoDigits) {
    // Low bytes that are digits, and the full-width digits and letters.
    for (uint32_t unit : {0x0130u, 0x0141u, 0x0166u, 0xFF10u, 0xFF21u, 0xFF41u, 0x10030u}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(HexDigitValue(unit), -1);
    }
}

#if defined(RBSTRINGS_X86)
namespace {

// Each byte value at two lanes a half apart, so that either half of each table is read.
RBSTRINGS_TARGET_AVX2 void VectorValues(int shift, unsigned char *compared, unsigned char *tabled) {
    // Results are stored by lane, not by byte value: with shift 16, lane 0 of block 0 holds byte
    // 16 and lane 16 holds byte 0.
    for (int block = 0; block < 8; ++block) {
        unsigned char in[32];
        for (int lane = 0; lane < 32; ++lane) in[lane] = static_cast<unsigned char>(block * 32 + (lane + shift) % 32);
        const __m256i c = Load256(in);
        Store256(compared + 32 * block, HexDigitValues(c));
        Store256(tabled + 32 * block, HexDigitValuesByTable(c));
    }
}

}  // namespace

TEST(HexDigitValue, BothVectorFormsGiveTheLenientValueOfEveryByte) {
    // Must come before VectorValues, whose AVX2 instructions would stop the program on a processor
    // without them.
    if (!IsaSupported(Isa::Avx2)) GTEST_SKIP() << "no AVX2";
    constexpr HexValueTable lenient = MakeHexValueTable(0);
    for (int shift : {0, 16}) {
        unsigned char compared[256], tabled[256];
        VectorValues(shift, compared, tabled);
        for (int block = 0; block < 8; ++block) {
            for (int lane = 0; lane < 32; ++lane) {
                // Has to match the formula that filled the input, as it recovers which byte the
                // lane held.
                const int c = block * 32 + (lane + shift) % 32;
                SCOPED_TRACE(c);
                EXPECT_EQ(compared[32 * block + lane], lenient.value[c]);
                EXPECT_EQ(tabled[32 * block + lane], lenient.value[c]);
            }
        }
    }
}
#endif
