// Plain models of the byte-string functions, written from the behaviour each must have
// and in the simplest way, byte by byte: the unit tests and the fuzz targets hold the
// plug-in's results equal to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

inline unsigned Byte(const std::string &s, size_t i) { return static_cast<unsigned char>(s[i]); }

// -1, 0 or 1 over unsigned bytes, the shorter string read as if followed by zero bytes.
inline int32_t Compare(const std::string &a, const std::string &b) {
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned x = i < a.size() ? Byte(a, i) : 0, y = i < b.size() ? Byte(b, i) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Non-overlapping occurrences, left to right; 0 for an empty find.
inline int32_t Count(const std::string &s, const std::string &find) {
    int32_t count = 0;
    if (find.empty()) return 0;
    for (size_t p = 0; p + find.size() <= s.size();) {
        if (s.compare(p, find.size(), find) == 0) {
            ++count;
            p += find.size();
        } else {
            ++p;
        }
    }
    return count;
}

enum class Op { And, Or, Xor };

// Byte i is a[i] op b[i mod |b|]; empty (the functions give nil) for an empty a or b.
inline std::string Bitwise(Op op, const std::string &a, const std::string &b) {
    std::string out;
    if (a.empty() || b.empty()) return out;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned x = Byte(a, i), y = Byte(b, i % b.size());
        out.push_back(static_cast<char>(op == Op::And ? x & y : op == Op::Or ? x | y : x ^ y));
    }
    return out;
}

inline std::string Concat(const std::vector<std::string> &parts) {
    std::string out;
    for (const std::string &p : parts) out += p;
    return out;
}

// Mode 0: every byte 7-bit; 1: printable ASCII, 0x20 to 0x7F; 2: no control byte below
// 0x20. Any other mode, and an empty s, give false.
inline bool IsAscii(const std::string &s, int32_t mode) {
    if (s.empty() || mode < 0 || mode > 2) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool control = Byte(s, i) < 0x20, high = Byte(s, i) >= 0x80;
        if ((mode == 0 && high) || (mode == 1 && (control || high)) || (mode == 2 && control)) return false;
    }
    return true;
}

// Bytes 0x20 to 0x7F stay; every other byte becomes the low 8 bits of replacevalue.
inline std::string ReplaceNonPrintable(const std::string &s, int32_t replacevalue) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        if (Byte(s, i) < 0x20 || Byte(s, i) > 0x7F) out[i] = static_cast<char>(replacevalue & 0xFF);
    }
    return out;
}

}  // namespace reference
