/*
 * Computes the expected results of the benchmarked encoders, decoders and scans in the plainest
 * way, so that a timed function's output can be compared with them. Each public function works
 * through its argument from the front, keeps nothing between calls and returns a new value. The
 * helpers in the anonymous namespace hold the shared rules: a hex digit's value, the spelling of
 * an escape and the mapping of a code page. Decoders accept malformed input too, and each has its
 * own way with a bad digit.
 */
#include "bench/models.h"

#include "tests/reference/utf8.h"

namespace bench::model {
namespace {

const char kUpper[] = "0123456789ABCDEF";

// Returns -1 for anything that is not a hex digit. UrlDecode and HexDecode then count it as 0,
// while QpDecode drops the whole escape.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes the high half first: '%' and 0x2F give "%2F".
void AppendEscape(std::string *out, char mark, unsigned char c) {
    out->push_back(mark);
    out->push_back(kUpper[c >> 4]);
    out->push_back(kUpper[c & 15]);
}

// Indexed by byte - 0x80. An entry of 0 marks one of the five positions that have no character,
// such as 0x81.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F, or when cp1252 is false, the byte is its own code point. Byte 0x80 gives
// 0x20AC with cp1252 and 0x80 without.
uint32_t UnitOf(unsigned char b, bool cp1252) {
    return cp1252 && b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}


}  // namespace

// In form mode a space becomes '+', so a real '+' has to be escaped: "a b+c" gives "a+b%2Bc" with
// form and "a%20b+c" without.
std::string UrlEncode(std::string_view in, bool form) {
    std::string out;
    for (unsigned char c : in) {
        bool plain = c == '!' || c == '*' || c == '-' || c == '.' || c == '@' || c == '_' ||
                     (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (plain || (c == '+' && !form)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ' && form) {
            out.push_back('+');
        } else {
            AppendEscape(&out, '%', c);
        }
    }
    return out;
}

// An escape takes three positions even when the input ends sooner, and a missing or bad digit
// counts as 0: a final "%4" gives the byte 0x40.
std::string UrlDecode(std::string_view in, bool form) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '%') {
            int high = i + 1 < in.size() ? HexValue(static_cast<unsigned char>(in[i + 1])) : 0;
            int low = i + 2 < in.size() ? HexValue(static_cast<unsigned char>(in[i + 2])) : 0;
            out.push_back(static_cast<char>(16 * (high < 0 ? 0 : high) + (low < 0 ? 0 : low)));
            i += 3;
        } else {
            out.push_back(c == '+' && form ? ' ' : static_cast<char>(c));
            ++i;
        }
    }
    return out;
}

std::string QpDecode(std::string_view in) {
    std::string out;
    size_t n = in.size(), i = 0;
    // Takes the second half of a CR LF or LF CR pair, so that the pair counts as one line break.
    // Two equal characters remain two breaks.
    auto partner = [&](unsigned char b) {
        unsigned char other = b == '\r' ? '\n' : '\r';
        if (i < n && static_cast<unsigned char>(in[i]) == other) ++i;
    };
    // Line breaks come out as LF. After '=', a line break vanishes, a blank skips to the end of
    // the line and the break with it, and two characters that are not both hex digits are dropped.
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(in[i++]);
        if (c == '\r' || c == '\n') {
            partner(c);
            out.push_back('\n');
        } else if (c != '=') {
            out.push_back(static_cast<char>(c));
        } else if (i < n) {
            unsigned char d1 = static_cast<unsigned char>(in[i++]);
            if (d1 == '\r' || d1 == '\n') {
                partner(d1);
            } else if (d1 == ' ' || d1 == '\t') {
                while (i < n && in[i] != '\r' && in[i] != '\n') ++i;
                if (i < n) partner(static_cast<unsigned char>(in[i++]));
            } else if (i < n) {
                int high = HexValue(d1), low = HexValue(static_cast<unsigned char>(in[i++]));
                if (high >= 0 && low >= 0) out.push_back(static_cast<char>(16 * high + low));
            }
        }
    }
    return out;
}

std::string CodePageDecode(std::string_view bytes, bool cp1252) {
    std::string out;
    // An undefined position is U+0000, which the host keeps as a zero byte.
    for (unsigned char b : bytes) reference::AppendUtf8(out, UnitOf(b, cp1252));
    return out;
}

// Expects well-formed UTF-8. The two bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, and a character the
// code page lacks is left out.
std::string CodePageEncode(std::string_view utf8, bool cp1252) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        if (c > 0xFFFF) continue;  // a surrogate pair: no byte holds either unit
        // Searching upwards makes U+0000 find byte 0 before the undefined positions that also map
        // to 0.
        for (int k = 0; k < 256; ++k) {
            if (UnitOf(static_cast<unsigned char>(k), cp1252) == c) {
                out.push_back(static_cast<char>(k));
                break;
            }
        }
    }
    return out;
}

// The replacement goes in once for each character inside a tag, not once for each tag: "<br>" with
// "NL" gives "NLNL". Nested '<' must be closed as often as opened, and a '>' outside a tag is
// kept.
std::string RemoveTags(std::string_view text, std::string_view replacement) {
    std::string out;
    long level = 0;
    for (char c : text) {
        if (c == '<') {
            ++level;
        } else if (level == 0) {
            out.push_back(c);
        } else if (c == '>') {
            --level;
        } else {
            out.append(replacement);
        }
    }
    return out;
}

std::string HexEncode(std::string_view in) {
    std::string out;
    for (unsigned char c : in) {
        out.push_back(kUpper[c >> 4]);
        out.push_back(kUpper[c & 15]);
    }
    return out;
}

// A last digit without a partner is ignored: "ABC" gives the one byte 0xAB.
std::string HexDecode(std::string_view in) {
    std::string out;
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
        int high = HexValue(static_cast<unsigned char>(in[i])), low = HexValue(static_cast<unsigned char>(in[i + 1]));
        out.push_back(static_cast<char>(16 * (high < 0 ? 0 : high) + (low < 0 ? 0 : low)));
    }
    return out;
}

// b repeats along a, and must not be empty unless a is.
std::string Xor(std::string_view a, std::string_view b) {
    std::string out(a);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i % b.size()]);
    return out;
}

// Keeps 0x20 to 0x7F, both ends included.
std::string ReplaceNonPrintable(std::string_view in, unsigned char with) {
    std::string out(in);
    for (char &c : out) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7F) c = static_cast<char>(with);
    }
    return out;
}

// An empty string gives false.
bool IsAscii(std::string_view in) {
    for (unsigned char c : in) {
        if (c > 0x7F) return false;
    }
    return !in.empty();
}

// Hits do not overlap: "aa" occurs twice in "aaaa". The search string must not be empty, since the
// search moves on by its length.
int32_t CountOccurrences(std::string_view s, std::string_view find) {
    int32_t n = 0;
    for (size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, at + find.size())) ++n;
    return n;
}

}  // namespace bench::model
