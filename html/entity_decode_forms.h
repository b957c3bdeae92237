// What the entity decoder's forms share: the reading of one '&' and its reference text,
// which the plain pass states and every faster form falls back on near the end of the
// text, and the SSE2 reading of a reference, which the SSE2 and AVX2 forms both take.
// Everything sits in an unnamed namespace, so that a function inlined here into code
// built for one instruction set is never merged with its copy built for another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/hex_digits.h"
#include "frame/host.h"
#include "frame/x86.h"
#include "html/entity_table.h"
#include "html/utf16_pass.h"

namespace {

// The reference text after '&' runs to the first ';' or to the end of the text, and is a
// reference only with 1 to 8 units: enough for the longest table name ("thetasym") and
// for '&#1114111;' and '&#x10FFFF;'. Nothing longer is ever scanned for its ';'.
constexpr int32_t kMaxReferenceText = 8;
// The longest numeric reference text whose units after the digits are dropped.
constexpr int32_t kMaxLooseNumeric = 6;

// A digit of the base, 10 or 16; -1 for any other unit.
inline int32_t DigitValue(uint16_t unit, int32_t base) {
    int32_t d = HexDigitValue(unit);
    return d < base ? d : -1;
}

// A numeric reference text: '#' then decimal digits, or '#x' (lower case only) then hex
// digits. Reading stops at the first unit that is neither a digit nor '-', and the rest
// is ignored ('&#65abc;' is 'A'). A '-' anywhere among the digits, no digit at all, or a
// value of 0 makes it no reference; so does a value beyond U+10FFFF. A value that is a
// surrogate is taken as that one unit, so that pairs written as two references still
// join into their character.
//
// Dropping the units after the digits is kept to a short reference text closed by ';'.
// Without the ';' (at the end of the text) or in a longer text, whatever follows the
// digits is more likely ordinary text than a reference's tail ('price &#163 ok',
// '&#65 &amp;'), so there the digits must fill the reference text.
//
// Gives the value, or 0 when the text is no numeric reference.
inline int32_t NumericValue(const uint16_t *r, int32_t count, bool digitsAlone) {
    if (r[0] != '#') return 0;
    int32_t base = 10;
    int32_t k = 1;
    if (count >= 2 && r[1] == 'x') {
        base = 16;
        k = 2;
    }
    int32_t value = 0;  // at most 7 digits, so it cannot overflow
    bool negative = false;
    for (; k < count; ++k) {
        int32_t d = DigitValue(r[k], base);
        if (d >= 0) {
            value = value * base + d;
        } else if (r[k] == '-') {
            negative = true;
        } else {
            break;
        }
    }
    if (digitsAlone && k < count) return 0;
    if (negative || value <= 0 || value > 0x10FFFF) return 0;
    return value;
}

// The units of value: one, or a surrogate pair beyond the Basic Multilingual Plane.
template <typename Put>
inline void PutValue(int32_t value, Put put) {
    if (value >= 0x10000) {
        value -= 0x10000;
        put(static_cast<uint16_t>(0xD800 + (value >> 10)));
        put(static_cast<uint16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        put(static_cast<uint16_t>(value));
    }
}

// Reads the reference text after the '&' at i into r (its first kMaxReferenceText units)
// and its length into *count, which passes kMaxReferenceText when the text is too long;
// gives the position of the ';' or the end.
inline int32_t ReferenceText(const unsigned char *data, int32_t n, int32_t i, uint16_t *r, int32_t *count) {
    int32_t k = 0;
    int32_t j = i + 1;
    while (j < n && k <= kMaxReferenceText) {
        uint16_t unit = UnitAt(data, j);
        if (unit == ';') break;
        if (k < kMaxReferenceText) r[k] = unit;
        ++k;
        ++j;
    }
    *count = k;
    return j;
}

// Reads the '&' at i and what follows it; gives the position after what it took: past
// the reference it wrote, or past the '&' alone, which it wrote as itself, so that what
// follows is read again and may hold a reference. ByName is the table look-up.
template <const HtmlEntity *(*ByName)(const uint16_t *, int32_t), typename Put>
int32_t DecodeAmpersandAt(const unsigned char *data, int32_t n, int32_t i, Put put) {
    uint16_t r[kMaxReferenceText];
    int32_t count = 0;
    const int32_t j = ReferenceText(data, n, i, r, &count);
    if (count >= 1 && count <= kMaxReferenceText) {
        const HtmlEntity *row = ByName(r, count);
        if (row != nullptr) {
            put(row->code);
            return j < n ? j + 1 : n;  // past the ';', or at the end without one
        }
        const bool closed = j < n;
        const int32_t value = NumericValue(r, count, !closed || count > kMaxLooseNumeric);
        if (value != 0) {
            PutValue(value, put);
            return j < n ? j + 1 : n;
        }
    }
    put('&');
    return i + 1;
}

// Scans give the first '&' from i on, or n.
inline size_t ScanPlain(const unsigned char *data, size_t i, size_t n) {
    while (i < n && UnitAt(data, static_cast<int32_t>(i)) != '&') ++i;
    return i;
}

// Each decodes the '&' at i of the n units (which fit the host's length) through the
// writer, and gives the position after what it took.
inline size_t DecodeAmpersandWord(const unsigned char *data, size_t n, size_t i, Utf16Writer *w) {
    const auto put = [w](uint16_t unit) { Utf16WriterUnit(w, unit); };
    return static_cast<size_t>(
        DecodeAmpersandAt<HtmlEntityByNameQuick>(data, static_cast<int32_t>(n), static_cast<int32_t>(i), put));
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
inline size_t ScanSse2(const unsigned char *data, size_t i, size_t n) {
    const __m128i amp = _mm_set1_epi16('&');
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i + 16));
        const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, amp))) |
                           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(b, amp))) << 16;
        if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m)) / 2;
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(a, amp)));
        if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m)) / 2;
    }
    return ScanPlain(data, i, n);
}

// Two mask bits for each '&'.
inline uint32_t Sse2Ampersands(__m128i x) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_set1_epi16('&'))));
}

// The word a reference text of count units packs into, from the first eight as x: the
// low byte of each unit (or 0xFF, or 0 from 0x8000 on), the first one lowest, none past
// count. Any text but a name may pack into a name's word, so the row it leads to is
// checked against the units themselves.
inline uint64_t PackedText(__m128i x, int32_t count) {
    // The bytes of each count from 0 to 9.
    static constexpr uint64_t kKept[10] = {0,
                                           0xFF,
                                           0xFFFF,
                                           0xFFFFFF,
                                           0xFFFFFFFF,
                                           0xFFFFFFFFFF,
                                           0xFFFFFFFFFFFF,
                                           0xFFFFFFFFFFFFFF,
                                           ~uint64_t{0},
                                           ~uint64_t{0}};
    return Low64(_mm_packus_epi16(x, _mm_setzero_si128())) & kKept[count];
}

// Whether a reference text of count units, its first eight as x, is the name of row, the
// one name its packed units lead to: it is when it has the name's length and letters.
inline bool IsNameOf(const HtmlNameRow &row, __m128i x, int32_t count) {
    const __m128i letters = _mm_load_si128(reinterpret_cast<const __m128i *>(row.letters));
    const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, letters)));
    return (((equal & row.mask) ^ row.mask) | static_cast<uint32_t>(count ^ row.count)) == 0;
}

// DecodeAmpersandAt for the '&' at at whose reference text, of count units (9 when it
// passes kMaxReferenceText) with its first eight as x, is no name. Put takes each unit
// written.
template <typename Put>
inline size_t DecodeNumericOrAmpersand(size_t at, __m128i x, int32_t count, Put put) {
    if (count >= 1 && count <= kMaxReferenceText) {
        uint16_t r[8];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(r), x);
        const int32_t value = NumericValue(r, count, count > kMaxLooseNumeric);
        if (value != 0) {
            PutValue(value, put);
            return at + static_cast<size_t>(count) + 2;  // past the ';'
        }
    }
    put('&');
    return at + 1;
}

// DecodeAmpersandAt for the '&' at at, given the eight units after it as x and the
// length of its reference text as count.
template <typename Put>
inline size_t DecodeReferenceOf(size_t at, __m128i x, int32_t count, Put put) {
    const HtmlNameRow &row = HtmlNameRowOf(PackedText(x, count));
    if (!IsNameOf(row, x, count)) return DecodeNumericOrAmpersand(at, x, count, put);
    put(row.code);
    return at + static_cast<size_t>(count) + 2;
}

// DecodeAmpersandAt with the eight units after the '&' at at read as one vector, where
// nine follow it: the ';' is found by a compare.
template <typename Put>
inline size_t DecodeReferenceSse2(const unsigned char *data, size_t at, Put put) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * at + 2));
    const uint32_t semicolons = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_set1_epi16(';'))));
    const int32_t count = semicolons != 0                                            ? __builtin_ctz(semicolons) / 2
                          : UnitAt(data, static_cast<int32_t>(at) + 9) == ';' ? 8
                                                                                     : 9;
    return DecodeReferenceOf(at, x, count, put);
}

inline size_t DecodeAmpersandSse2(const unsigned char *data, size_t n, size_t at, Utf16Writer *w) {
    if (at + 9 >= n) return DecodeAmpersandWord(data, n, at, w);
    return DecodeReferenceSse2(data, at, [w](uint16_t unit) { Utf16WriterUnit(w, unit); });
}
RBSTRINGS_SSE2_END
#endif

}  // namespace
