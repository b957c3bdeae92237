// Plain models of hex encoding, decoding and the hex dump: each digit place written out
// on its own, with the digit text spelled here rather than taken from the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reference {

inline constexpr char kUpperDigits[] = "0123456789ABCDEF";

inline std::string HexEncode(const std::string &s) {
    std::string out;
    for (unsigned char b : s) {
        out += kUpperDigits[b / 16];
        out += kUpperDigits[b % 16];
    }
    return out;
}

// 0 to 15 for a hex digit of either case, 0 for every other byte.
inline unsigned LenientDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Pairs read in place, an odd last byte dropped.
inline std::string HexDecode(const std::string &s) {
    std::string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        out += static_cast<char>(16 * LenientDigit(s[i]) + LenientDigit(s[i + 1]));
    }
    return out;
}

// The dump laid out place by place: the digit or filler byte at each place, the texts
// around the groups, then the result cut at its first zero byte. Empty (the function
// gives nil) for an empty input or a group or line size below 1. Nil texts are empty.
inline std::string HexDump(const std::string &input, int32_t hexlen, int32_t linelen, const std::string &start,
                           const std::string &end, const std::string &spacer, std::string filler) {
    if (input.empty() || hexlen < 1 || linelen < 1) return std::string();
    if (filler.empty()) filler = "0";
    const size_t h = 2 * input.size(), g = static_cast<size_t>(hexlen) * static_cast<size_t>(linelen);
    auto place = [&](size_t p) {
        if (p >= h) return filler[(p - h) % filler.size()];
        unsigned char b = static_cast<unsigned char>(input[p / 2]);
        return kUpperDigits[p % 2 == 0 ? b >> 4 : b & 15];
    };
    std::string out;
    for (size_t p = 0; p < h; p += g) {
        out += start;
        for (int32_t k = 0; k < linelen; ++k) {
            if (k > 0) out += spacer;
            for (int32_t d = 0; d < hexlen; ++d) out += place(p + static_cast<size_t>(k) * hexlen + d);
        }
        out += end;
    }
    return out.substr(0, out.find('\0'));
}

}  // namespace reference
