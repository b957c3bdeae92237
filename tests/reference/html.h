// Plain models of tag removal and of the HTML readiness test, over bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host.h"
#include "html/entity_table.h"

namespace reference {

// Brackets nest; every byte inside them is replaced by the whole replacement (up to its
// first zero byte); a '>' that closes nothing is text.
inline std::string RemoveTags(const std::string &utf8, const std::string &replacement) {
    const std::string with = replacement.substr(0, replacement.find('\0'));
    std::string out;
    int64_t level = 0;
    for (char c : utf8) {
        if (c == '<') {
            ++level;
        } else if (c == '>' && level > 0) {
            --level;
        } else if (level == 0) {
            out += c;
        } else {
            out += with;
        }
    }
    return out;
}

// Text that can go into HTML unchanged: tagged with an encoding whose bytes below 0x80
// are ASCII, holding only 7-bit bytes and none of & < > " '. A nil string is ready.
inline bool IsHtmlReady(bool isNil, const std::string &bytes, uint32_t encoding) {
    if (isNil) return true;
    if (encoding != EncodingMacRoman && encoding != EncodingWindowsLatin1 && encoding != EncodingASCII &&
        encoding != EncodingUTF8) {
        return false;
    }
    for (unsigned char c : bytes) {
        if (c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
    }
    return true;
}

// Entity decoding over UTF-16 units. A reference is '&', 1 to 8 units, then ';' or the
// end of the text: a table name, matched whole and with case by a walk over the table,
// or '#' and decimal digits, or "#x" and hex digits, where a '-' marks the value negative
// and the first other unit ends the digits. Units after the digits are dropped only in a
// reference closed by ';' of at most 6 units; elsewhere the digits must fill it. A value
// from 1 to 0x10FFFF is that character (a surrogate value one unit); anything else
// leaves the '&' as text, and what follows it is read again.
inline std::vector<uint16_t> HtmlDecode(const std::vector<uint16_t> &t) {
    std::vector<uint16_t> out;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        if (t[i] != '&') {
            out.push_back(t[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < n && t[end] != ';') ++end;
        const size_t length = end - (i + 1);
        const uint16_t *r = t.data() + i + 1;
        int64_t value = 0;
        if (length >= 1 && length <= 8) {
            for (const HtmlEntity *row = HtmlEntityTable; row->name != nullptr; ++row) {
                if (strlen(row->name) != length) continue;
                bool same = true;
                for (size_t k = 0; k < length; ++k) same = same && r[k] == static_cast<unsigned char>(row->name[k]);
                if (same) value = row->code;
            }
            if (value == 0 && r[0] == '#') {
                const bool hex = length >= 2 && r[1] == 'x';
                bool negative = false;
                size_t k = hex ? 2 : 1;
                for (; k < length; ++k) {
                    const uint16_t u = r[k];
                    int digit = -1;
                    if (u >= '0' && u <= '9') digit = u - '0';
                    if (hex && u >= 'a' && u <= 'f') digit = u - 'a' + 10;
                    if (hex && u >= 'A' && u <= 'F') digit = u - 'A' + 10;
                    if (u == '-') {
                        negative = true;
                        continue;
                    }
                    if (digit < 0) break;
                    value = value * (hex ? 16 : 10) + digit;
                }
                if (negative) value = -value;
                const bool loose = end < n && length <= 6;
                if (k < length && !loose) value = 0;
            }
        }
        if (value <= 0 || value > 0x10FFFF) {
            out.push_back('&');
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            out.push_back(static_cast<uint16_t>(0xD800 + ((value - 0x10000) >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(value));
        }
        i = end < n ? end + 1 : n;
    }
    return out;
}

}  // namespace reference
