// Plain models of URL encoding and quoted-printable, written from the rules of each
// format one byte or one group at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/reference/hex.h"

namespace reference {

// The characters that URL encoding leaves as they are, besides the space and the plus
// sign, whose treatment depends on form mode.
inline bool UrlUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '!' || c == '*' ||
           c == '-' || c == '.' || c == '@' || c == '_';
}

inline std::string PercentEscape(unsigned char c) {
    return std::string("%") + kUpperDigits[c >> 4] + kUpperDigits[c & 15];
}

// Bit 0 of options is form mode: a space as '+', a plus sign as "%2B".
inline std::string UrlEncode(const std::string &s, int32_t options) {
    const bool form = options & 1;
    std::string out;
    for (unsigned char c : s) {
        if (UrlUnreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && form) {
            out += '+';
        } else if (c == '+' && !form) {
            out += '+';
        } else {
            out += PercentEscape(c);
        }
    }
    return out;
}

// A '%' always takes the two places after it, whatever they hold; a missing or
// non-hex digit counts as 0.
inline std::string UrlDecode(const std::string &s, int32_t options) {
    const bool form = options & 1;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '%') {
            unsigned hi = i + 1 < s.size() ? LenientDigit(s[i + 1]) : 0;
            unsigned lo = i + 2 < s.size() ? LenientDigit(s[i + 2]) : 0;
            out += static_cast<char>(16 * hi + lo);
            i += 3;
        } else {
            out += c == '+' && form ? ' ' : static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

inline std::string QpEscape(unsigned char c) {
    return std::string("=") + kUpperDigits[c >> 4] + kUpperDigits[c & 15];
}

// The reference for the run-optimised quoted-printable writer: one group (a literal
// byte or an escape) at a time, straight from the rule that a soft break goes before any
// group that would bring the column to the line length less one. A space or tab is held
// until the next byte shows whether a line break follows (then it is escaped); each line
// break of the input (CR LF, LF CR, CR or LF alone) is one CR LF; a last line that is
// not empty ends in a soft break.
inline std::string QpEncode(const std::string &s, int64_t lineLen) {
    std::string out;
    int64_t column = 0;
    auto group = [&](const std::string &g) {
        if (column + static_cast<int64_t>(g.size()) >= lineLen - 1) {
            out += "=\r\n";
            column = 0;
        }
        out += g;
        column += static_cast<int64_t>(g.size());
    };
    int held = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\r' || c == '\n') {
            const char partner = c == '\r' ? '\n' : '\r';
            if (i + 1 < s.size() && s[i + 1] == partner) ++i;
            if (held >= 0) group(QpEscape(static_cast<unsigned char>(held)));
            held = -1;
            out += "\r\n";
            column = 0;
        } else if (c == ' ' || c == '\t') {
            if (held >= 0) group(std::string(1, static_cast<char>(held)));
            held = c;
        } else {
            if (held >= 0) group(std::string(1, static_cast<char>(held)));
            held = -1;
            group(c >= '!' && c <= '~' && c != '=' ? std::string(1, static_cast<char>(c)) : QpEscape(c));
        }
    }
    if (held >= 0) group(std::string(1, static_cast<char>(held)));
    if (column > 0) out += "=\r\n";
    return out;
}

// What decoding the encoder's output gives back: the input with each line break (CR LF,
// LF CR, or a CR or LF on its own) as one LF.
inline std::string WithLfBreaks(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += '\n';
        const char partner = c == '\r' ? '\n' : '\r';
        if (i + 1 < s.size() && s[i + 1] == partner) ++i;
    }
    return out;
}

inline bool QpHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Lenient decoding: an escape with a non-hex digit, or cut off by the end, writes
// nothing; "=" followed by spaces or tabs drops everything up to the next line break,
// which is then soft.
inline std::string QpDecode(const std::string &s) {
    std::string out;
    const size_t n = s.size();
    size_t i = 0;
    auto takePartner = [&](char c) {
        const char partner = c == '\r' ? '\n' : '\r';
        if (i < n && s[i] == partner) ++i;
    };
    while (i < n) {
        const char c = s[i++];
        if (c == '\r' || c == '\n') {
            takePartner(c);
            out += '\n';
        } else if (c == '=') {
            if (i == n) break;
            const char d1 = s[i++];
            if (d1 == '\r' || d1 == '\n') {
                takePartner(d1);
            } else if (d1 == ' ' || d1 == '\t') {
                while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
                if (i == n) break;
                const char b = s[i++];
                takePartner(b);
            } else {
                if (i == n) continue;
                const char d2 = s[i++];
                if (QpHexDigit(d1) && QpHexDigit(d2)) {
                    out += static_cast<char>(16 * LenientDigit(d1) + LenientDigit(d2));
                }
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace reference
