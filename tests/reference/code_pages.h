// The two single-byte code pages as plain tables of code points, and models of the
// functions over code points. Windows-1252 0x80 to 0x9F is typed from Unicode's
// CP1252.TXT rather than taken from the plug-in; its five undefined bytes read as U+0000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// clang-format off
inline constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 0x98
};
// clang-format on

inline uint32_t Latin1ToCodePoint(unsigned char b) { return b; }

inline uint32_t Cp1252ToCodePoint(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

inline bool Cp1252Defined(unsigned char b) { return b < 0x80 || b >= 0xA0 || kCp1252High[b - 0x80] != 0; }

// The byte of a code point, or -1 where the code page has none.
inline int Latin1ByteOf(uint32_t c) { return c < 0x100 ? static_cast<int>(c) : -1; }

inline int Cp1252ByteOf(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<int>(c);
    if (c == 0) return 0;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == c) return 0x80 + i;
    }
    return -1;
}

// Encoding drops every character that has no byte; decoding gives one code point a byte.
inline std::string EncodeCodePage(const std::vector<uint32_t> &text, int (*byteOf)(uint32_t)) {
    std::string out;
    for (uint32_t c : text) {
        const int b = byteOf(c);
        if (b >= 0) out += static_cast<char>(b);
    }
    return out;
}

inline std::vector<uint32_t> DecodeCodePage(const std::string &bytes, uint32_t (*codePointOf)(unsigned char)) {
    std::vector<uint32_t> out;
    for (unsigned char b : bytes) out.push_back(codePointOf(b));
    return out;
}

}  // namespace reference
