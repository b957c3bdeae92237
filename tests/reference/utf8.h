// The UTF-8 of code points (no surrogates), and back, written out by hand rather than taken
// from the host or a library, so that a fault in the host's conversions cannot hide in a
// check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

inline void AppendUtf8(std::string &s, uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string Utf8(uint32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

inline std::string Utf8(const std::vector<uint32_t> &text) {
    std::string s;
    for (uint32_t c : text) AppendUtf8(s, c);
    return s;
}

// The code points of well-formed UTF-8; malformed text gives something undefined, so only
// texts known to be well formed come here.
inline std::vector<uint32_t> CodePoints(const std::string &utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        out.push_back(c);
        i += 1 + extra;
    }
    return out;
}

}  // namespace reference
