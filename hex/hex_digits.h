// The digits shared by the hex encoder and the hex dump: the digit for a value v from 0
// to 15 is kHexDigits[v], always upper-case.
#pragma once

constexpr char kHexDigits[] = "0123456789ABCDEF";
static_assert(sizeof kHexDigits == 17, "sixteen digits and the terminating zero");

// Writes the two digits of byte b at out[0] and out[1].
inline void WriteHexByte(char *out, unsigned char b) {
    out[0] = kHexDigits[b >> 4];
    out[1] = kHexDigits[b & 0x0F];
}
