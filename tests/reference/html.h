// Plain models of tag removal and of the HTML readiness test, over bytes.
#pragma once

#include <cstdint>
#include <string>

#include "frame/host.h"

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

}  // namespace reference
