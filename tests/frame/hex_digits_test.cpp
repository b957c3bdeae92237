/*
 * Holds the digit lookup and both compile-time tables to an expectation worked out from the
 * written digits, then checks that wider units are not cut down to a byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/hex_digits.h"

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
        // The lenient table gives 0 for a non-digit, so there 'G' and '0' look alike; only the
        // strict one tells them apart.
        EXPECT_EQ(lenient.value[c], expected < 0 ? 0 : expected);
    }
    for (int v = 0; v < 16; ++v) EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(kHexDigits[v])), v);
}

// Cut to its low byte, 0x0141 would be 0x41, 'A', and wrongly read as 10.
TEST(HexDigitValue, UnitsBeyondAByteAreNoDigits) {
    // Low bytes that are digits, and the full-width digits and letters.
    for (uint32_t unit : {0x0130u, 0x0141u, 0x0166u, 0xFF10u, 0xFF21u, 0xFF41u, 0x10030u}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(HexDigitValue(unit), -1);
    }
}
