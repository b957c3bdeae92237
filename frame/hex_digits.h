// Hexadecimal digits both ways, for every function that writes or reads them. Digits are
// written upper-case only: the digit for a value v from 0 to 15 is kHexDigits[v]. They
// are read in either case; what any other byte reads as is each reader's own leniency.
#pragma once

#include <cstdint>
#include <cstring>

constexpr char kHexDigits[] = "0123456789ABCDEF";
static_assert(sizeof kHexDigits == 17, "sixteen digits and the terminating zero");

// The value of a digit 0-9, A-F or a-f; -1 for every other byte or code unit.
constexpr int32_t HexDigitValue(uint32_t c) {
    return c >= '0' && c <= '9'   ? static_cast<int32_t>(c - '0')
           : c >= 'A' && c <= 'F' ? static_cast<int32_t>(c - 'A' + 10)
           : c >= 'a' && c <= 'f' ? static_cast<int32_t>(c - 'a' + 10)
                                  : -1;
}

// HexDigitValue of every byte, with notHex where it gives -1, for readers that look
// digits up by the byte.
struct HexValueTable {
    int8_t value[256];
};

constexpr HexValueTable MakeHexValueTable(int8_t notHex) {
    HexValueTable t{};
    for (int c = 0; c < 256; ++c) {
        int32_t v = HexDigitValue(static_cast<uint32_t>(c));
        t.value[c] = v < 0 ? notHex : static_cast<int8_t>(v);
    }
    return t;
}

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
