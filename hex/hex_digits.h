// The digits shared by the hex encoder and the hex dump: the digit for a value v from 0
// to 15 is kHexDigits[v], always upper-case.
#pragma once

#include <cstring>

constexpr char kHexDigits[] = "0123456789ABCDEF";
static_assert(sizeof kHexDigits == 17, "sixteen digits and the terminating zero");

// The two digits of every byte, so that a byte is written with one two-byte copy.
struct HexPairTable {
    char pair[256][2];
};

constexpr HexPairTable MakeHexPairTable() {
    HexPairTable t{};
    for (int b = 0; b < 256; ++b) {
        t.pair[b][0] = kHexDigits[b >> 4];
        t.pair[b][1] = kHexDigits[b & 0x0F];
    }
    return t;
}

constexpr HexPairTable kHexPairs = MakeHexPairTable();
static_assert(sizeof kHexPairs.pair / sizeof kHexPairs.pair[0] == 256, "one pair per byte");
static_assert(kHexPairs.pair[0xA5][0] == 'A' && kHexPairs.pair[0xA5][1] == '5', "high digit first");

// Writes the two digits of byte b at out[0] and out[1].
inline void WriteHexByte(void *out, unsigned char b) { memcpy(out, kHexPairs.pair[b], 2); }
