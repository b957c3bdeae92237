// What the URL coders' forms share: the encoder's entries, which every form is built
// from, so that the two option tables stay the one statement of which bytes are
// escaped; the decoder's digit values; and the hand-over to the last bytes, which every
// fast decoder ends with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/hex_digits.h"

// The NUL-padded text the encoder writes for a byte, copied whole.
struct UrlEscapeEntry {
    char text[4];
    int32_t length;  // 1 or 3
};

struct UrlEscapeEntries {
    UrlEscapeEntry entry[256];
};

constexpr bool UrlIsUnescaped(int c) {
    return c == '!' || c == '*' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr UrlEscapeEntry UrlLiteralEntry(char c) { return {{c, 0, 0, 0}, 1}; }
constexpr UrlEscapeEntry UrlEscapedEntry(int c) { return {{'%', kHexDigits[c >> 4], kHexDigits[c & 15], 0}, 3}; }

// The entries with the form convention off (the space escaped, the plus sign literal)
// or on (the space as '+', the plus sign escaped). Each call picks one from its options
// bit, so no call sees another's choice, from this thread or any other.
//
// Every byte has an entry, those from 0x80 up included, so that no byte is tested
// before its entry is read: a test at 0x80 mispredicts on binary data.
constexpr UrlEscapeEntries BuildUrlEscapeTable(bool form) {
    UrlEscapeEntries table{};
    for (int c = 0; c < 256; ++c) table.entry[c] = UrlIsUnescaped(c) ? UrlLiteralEntry(static_cast<char>(c)) : UrlEscapedEntry(c);
    table.entry[0x20] = form ? UrlLiteralEntry('+') : UrlEscapedEntry(0x20);
    table.entry[0x2B] = form ? UrlEscapedEntry(0x2B) : UrlLiteralEntry('+');
    return table;
}

constexpr int CountUrlLiterals(const UrlEscapeEntries &table) {
    int n = 0;
    for (const UrlEscapeEntry &e : table.entry) n += e.length == 1 ? 1 : 0;
    return n;
}

constexpr UrlEscapeEntries kUrlEscapePlain = BuildUrlEscapeTable(false);
constexpr UrlEscapeEntries kUrlEscapeForm = BuildUrlEscapeTable(true);
static_assert(sizeof kUrlEscapePlain.entry / sizeof kUrlEscapePlain.entry[0] == 256);
static_assert(CountUrlLiterals(kUrlEscapePlain) == 69, "68 unescaped characters and the plus sign");
static_assert(CountUrlLiterals(kUrlEscapeForm) == 69, "68 unescaped characters and the space");

constexpr const UrlEscapeEntries &UrlEscapeTable(bool form) { return form ? kUrlEscapeForm : kUrlEscapePlain; }

// The entries packed for the word form: one 32-bit load gives the text in its
// first three bytes in memory order and the length in the fourth, so storing the word
// writes the text and a byte past it that the next entry overwrites (or that lies past
// the output, within the bound).
struct UrlPackedEntries {
    uint32_t entry[256];
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint32_t Pack(const UrlEscapeEntry &e) {
    return static_cast<uint32_t>(static_cast<unsigned char>(e.text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[2])) << 8 | static_cast<uint32_t>(e.length);
}
constexpr size_t PackedLength(uint32_t packed) { return packed & 0xFF; }
#else
constexpr uint32_t Pack(const UrlEscapeEntry &e) {
    return static_cast<uint32_t>(static_cast<unsigned char>(e.text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[2])) << 16 | static_cast<uint32_t>(e.length) << 24;
}
constexpr size_t PackedLength(uint32_t packed) { return packed >> 24; }
#endif

constexpr UrlPackedEntries PackTable(const UrlEscapeEntries &table) {
    UrlPackedEntries packed{};
    for (int c = 0; c < 256; ++c) packed.entry[c] = Pack(table.entry[c]);
    return packed;
}

constexpr UrlPackedEntries kUrlPackedPlain = PackTable(kUrlEscapePlain);
constexpr UrlPackedEntries kUrlPackedForm = PackTable(kUrlEscapeForm);
static_assert(PackedLength(kUrlPackedPlain.entry[0x20]) == 3 && PackedLength(kUrlPackedForm.entry[0x20]) == 1,
              "a space is %20 in plain text and '+' in a form");

// Digit values for decoding: anything that is not a hex digit counts as 0.
constexpr HexValueTable kUrlDigitValues = MakeHexValueTable(0);

// Decodes from i to the end once fewer bytes remain than a fast form takes a step; w is
// where the next byte goes and out the start of the output. Returns the whole length.
size_t UrlDecodeTail(const unsigned char *in, size_t i, size_t n, bool form, unsigned char *w, unsigned char *out);

namespace {

// The word form of the encoder, here so that the AVX2 form takes it for short inputs and
// its last bytes without a call, which on 32-bit x86 costs more than a short input.
inline size_t UrlEncodeWithEntries(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const uint32_t *e = (form ? kUrlPackedForm : kUrlPackedPlain).entry;
    unsigned char *w = out;
    // Every entry is stored whole and the write position moves by its length, so no
    // branch depends on the bytes; four at a time, their offsets summed apart from the
    // stores. On 32-bit x86 two at a time: four entries and their offsets do not fit in
    // its registers, and the spills made the loop slower than the plain one.
    size_t i = 0;
#if defined(__i386__)
    for (; n - i >= 2; i += 2) {
        uint32_t a = e[in[i]], b = e[in[i + 1]];
        size_t ab = PackedLength(a);
        memcpy(w, &a, 4);
        memcpy(w + ab, &b, 4);
        w += ab + PackedLength(b);
    }
#endif
    for (; n - i >= 4; i += 4) {
        uint32_t a = e[in[i]], b = e[in[i + 1]], c = e[in[i + 2]], d = e[in[i + 3]];
        size_t ab = PackedLength(a), ac = ab + PackedLength(b), ad = ac + PackedLength(c);
        memcpy(w, &a, 4);
        memcpy(w + ab, &b, 4);
        memcpy(w + ac, &c, 4);
        memcpy(w + ad, &d, 4);
        w += ad + PackedLength(d);
    }
    for (; i < n; ++i) {
        uint32_t a = e[in[i]];
        memcpy(w, &a, 4);
        w += PackedLength(a);
    }
    return static_cast<size_t>(w - out);
}

// Decodes the byte at i, a '%' or (in form mode) a '+', without a branch on the text; at
// least two bytes follow it.
inline void UrlDecodeOne(const unsigned char *in, size_t *i, unsigned char plus, unsigned char **w) {
    bool percent = in[*i] == '%';
    unsigned char escaped =
        static_cast<unsigned char>(16 * kUrlDigitValues.value[in[*i + 1]] + kUrlDigitValues.value[in[*i + 2]]);
    *(*w)++ = percent ? escaped : plus;
    *i += percent ? 3 : 1;
}

}  // namespace
