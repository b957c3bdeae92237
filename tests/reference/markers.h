// Plain models of the Unicode byte-order marks: which one a string begins with, tested
// longest first, and the bytes of each kind.
#pragma once

#include <cstdint>
#include <string>

#include "frame/host.h"

namespace reference {

inline int32_t DetectMarker(const std::string &s) {
    auto begins = [&](const char *mark, size_t n) { return s.size() >= n && s.compare(0, n, mark, n) == 0; };
    if (s.size() < 2) return 0;
    if (begins("\x00\x00\xFE\xFF", 4)) return 6;
    if (begins("\xFF\xFE\x00\x00", 4)) return 7;
    if (begins("\xEF\xBB\xBF", 3)) return 1;
    if (begins("\xFE\xFF", 2)) return 3;
    if (begins("\xFF\xFE", 2)) return 4;
    return 0;
}

struct Marker {
    std::string bytes;  // empty for a kind that has none
    uint32_t encoding;
};

// Kinds 2 and 5 are the marks in this processor's byte order.
inline Marker MarkerOf(int32_t kind) {
    const bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    switch (kind) {
        case 1: return {"\xEF\xBB\xBF", EncodingUTF8};
        case 2: return {little ? "\xFF\xFE" : "\xFE\xFF", EncodingUTF16};
        case 3: return {"\xFE\xFF", EncodingUTF16};
        case 4: return {"\xFF\xFE", EncodingUTF16};
        case 5: return {little ? std::string("\xFF\xFE\x00\x00", 4) : std::string("\x00\x00\xFE\xFF", 4), EncodingUTF32};
        case 6: return {std::string("\x00\x00\xFE\xFF", 4), EncodingUTF32};
        case 7: return {std::string("\xFF\xFE\x00\x00", 4), EncodingUTF32};
        default: return {"", 0};
    }
}

}  // namespace reference
