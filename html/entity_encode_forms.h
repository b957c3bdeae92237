// What the entity encoder's fast forms share: the test for units that stay as they are,
// the mark-by-mark writing of references straight into the block, and the vector blocks
// that the SSE2 and AVX2 forms differ in only by how a text widens to units. Internal to
// the encoder's forms; each file that includes it gets its own copy of every function, so
// no function here is built for two instruction sets under one name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/host.h"
#include "frame/x86.h"
#include "html/entity_table.h"
#include "html/utf16_pass.h"

// Replaces the writer's block, while it holds no unit, by a new one of bytes bytes (at
// most the largest block) where one can be had; else leaves it as it is. For a form that
// can tell from its text that the first block is far too small: one block, in place of
// growth that copies everything written so far at each step.
void RenewFirstBlock(Utf16Writer *w, int64_t bytes);

namespace {

inline bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The value of the decimal reference for unit i, c: the code point of the pair c begins
// where a low surrogate follows within the n units, else c itself. *next gets the first
// unit after it.
inline uint32_t ReferenceValue(const unsigned char *data, size_t n, size_t i, uint32_t c, size_t *next) {
    *next = i + 1;
    if (!IsHighSurrogate(c) || i + 1 >= n) return c;
    const uint32_t low = UnitAt(data, static_cast<int32_t>(i + 1));
    if (!IsLowSurrogate(low)) return c;
    *next = i + 2;
    return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
}

// ---- The fast forms ---------------------------------------------------------------------
// The word and vector tests below mark exactly the units outside HtmlEncoderStays: ASCII
// but '"', '&', ''', '<' and '>'.
inline bool StaysAsItIs(uint32_t c) { return c < 0x80 && HtmlEncoderStays.has[c]; }

// Scans give the first unit from i on that does not stay as it is, or n.
inline size_t ScanPlain(const unsigned char *data, size_t i, size_t n) {
    while (i < n && StaysAsItIs(UnitAt(data, static_cast<int32_t>(i)))) ++i;
    return i;
}

// Two decimal digits as two units, for each value below 100.
struct DigitPairs {
    uint16_t of[100][2];
};

constexpr DigitPairs MakeDigitPairs() {
    DigitPairs pairs{};
    for (int v = 0; v < 100; ++v) {
        pairs.of[v][0] = static_cast<uint16_t>('0' + v / 10);
        pairs.of[v][1] = static_cast<uint16_t>('0' + v % 10);
    }
    return pairs;
}

constexpr DigitPairs kDigitPairs = MakeDigitPairs();

inline void PutUnit(unsigned char *to, uint16_t unit) { memcpy(to, &unit, 2); }

// Writes '&#', the decimal digits of value, ';' as units at to (room for ten); gives
// the count. The units go straight to their places, two digits at a time from the last:
// a reference built elsewhere and then copied would wait for its own stores.
inline int32_t PutDecimalReference(uint32_t value, unsigned char *to) {
    // Counted without branches: text that changes script changes the count often.
    const int32_t digits = 1 + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000) +
                           (value >= 100000) + (value >= 1000000);
    PutUnit(to, '&');
    PutUnit(to + 2, '#');
    unsigned char *at = to + 4 + 2 * digits;
    PutUnit(at, ';');
    while (value >= 100) {
        at -= 4;
        memcpy(at, kDigitPairs.of[value % 100], 4);
        value /= 100;
    }
    if (value >= 10) {
        memcpy(at - 4, kDigitPairs.of[value], 4);
    } else {
        PutUnit(at - 2, static_cast<uint16_t>('0' + value));
    }
    return digits + 3;
}

// Writes what unit at, one that does not stay as it is, becomes at out (room for ten
// units), moves out past it and gives the first unit after what it took: its fixed text
// by its row (every ASCII unit that needs work has one), or a decimal reference, which
// PutDecimal writes.
template <int32_t (*PutDecimal)(uint32_t, unsigned char *)>
inline size_t PutReferenceAt(const unsigned char *data, size_t n, size_t at, unsigned char *&out) {
    const uint32_t c = UnitAt(data, static_cast<int32_t>(at));
    const uint8_t row = HtmlEncoderRowOf(c);
    if (row != 0) {
        const HtmlEntityUnits &reference = HtmlEncoderReferences.of[row];
        memcpy(out, reference.units, 20);
        out += 2 * reference.count;
        return at + 1;
    }
    size_t next;
    const uint32_t value = ReferenceValue(data, n, at, c, &next);
    out += 2 * PutDecimal(value, out);
    return next;
}

// PutReferenceAt through the writer: straight into the block where ten units fit, else
// through a reference built aside.
template <int32_t (*PutDecimal)(uint32_t, unsigned char *)>
inline size_t EncodeUnitFast(const unsigned char *data, size_t n, size_t i, Utf16Writer *w) {
    uint16_t aside[10];
    unsigned char *const room = Utf16WriterRoomForReference(w);
    unsigned char *const to = room != nullptr ? room : reinterpret_cast<unsigned char *>(aside);
    unsigned char *out = to;
    const size_t next = PutReferenceAt<PutDecimal>(data, n, i, out);
    const auto count = static_cast<int32_t>((out - to) / 2);
    if (room != nullptr) {
        Utf16WriterWrote(w, count);
    } else {
        Utf16WriterReference(w, aside, count);
    }
    return next - i;
}

// Text outside ASCII has one reference after another: those go without a scan.
// PutDecimal writes a decimal reference into room for ten units.
// While ten units fit the block, the references go straight to their places with the end
// held in a register: the writer's count in memory would be loaded and stored again for
// each unit, a chain that short text outside ASCII waits on.
template <int32_t (*PutDecimal)(uint32_t, unsigned char *)>
inline size_t EncodeUnitsFromWith(const unsigned char *data, size_t n, size_t i, Utf16Writer *w) {
    do {
        unsigned char *const room = Utf16WriterRoomForReference(w);
        if (room == nullptr) {
            i += EncodeUnitFast<PutDecimal>(data, n, i, w);
            continue;
        }
        const unsigned char *const last = w->at + (w->limit - 20);
        unsigned char *out = room;
        do {
            i = PutReferenceAt<PutDecimal>(data, n, i, out);
        } while (out <= last && i < n && !StaysAsItIs(UnitAt(data, static_cast<int32_t>(i))));
        Utf16WriterWrote(w, static_cast<int32_t>((out - room) / 2));
    } while (i < n && !StaysAsItIs(UnitAt(data, static_cast<int32_t>(i))));
    return i;
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
// A mask bit for each unit that needs work, the high one of the unit's two bytes. A unit
// from 0x80 on carries into its top bit when 0x7F80 is added with saturation.
inline uint32_t Sse2NeedsWork(__m128i x) {
    const __m128i beyond = _mm_adds_epu16(x, _mm_set1_epi16(0x7F80));
    const __m128i quote = _mm_cmpeq_epi16(x, _mm_set1_epi16(0x22));
    const __m128i amp = _mm_cmpeq_epi16(_mm_or_si128(x, _mm_set1_epi16(1)), _mm_set1_epi16(0x27));
    const __m128i angle = _mm_cmpeq_epi16(_mm_or_si128(x, _mm_set1_epi16(2)), _mm_set1_epi16(0x3E));
    const __m128i marked = _mm_or_si128(_mm_or_si128(quote, amp), _mm_or_si128(angle, beyond));
    return static_cast<uint32_t>(_mm_movemask_epi8(marked)) & 0xAAAA;
}

inline size_t ScanSse2(const unsigned char *data, size_t i, size_t n) {
    for (; i + 8 <= n; i += 8) {
        const uint32_t m = Sse2NeedsWork(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i)));
        if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m)) / 2;
    }
    return ScanPlain(data, i, n);
}

// ---- Blocks of eight units --------------------------------------------------------------
// Where the block surely has room, eight units are stored as they are and each unit among
// them that needs work is then written over by its reference, with the units after it
// stored again after the reference: no scan ends at a mark, and marks close together
// (text outside ASCII, mark-up) cost no more than one reference each.

// 10^k for each k to 8: the smallest value of k + 1 digits.
constexpr uint32_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The eight decimal digits of value, below 10^8, as the units '0' to '9', the first digit
// lowest. Each half of four digits, g, is divided by 1000, 100, 10 and 1 at once: 4g fits
// a lane, a high multiply by a reciprocal and one by a power of two (a shift that differs
// by lane) give the quotients exactly for every g below 10^4, and each quotient less ten
// times the one before it is a digit.
//
// The reciprocals are rounded up: 8389 = ceil(2^23 / 1000), 5243 = ceil(2^19 / 100) and
// 3277 = ceil(2^15 / 10), and the lane of 1 takes 2^15 (-32768 as a signed lane). With the
// shifts 2^7, 2^11, 2^15 and 2^15 the two high multiplies make g * 8389 >> 23,
// g * 5243 >> 19, g * 3277 >> 15 and g. Each reciprocal is too large by less than 0.4,
// and that error, times g and scaled down, stays below one over the divisor for every g
// below 16384 (the tightest, the 10s' lane), so no quotient is ever one too large.
inline __m128i EightDigitUnits(uint32_t value) {
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    __m128i x = _mm_cvtsi32_si128(static_cast<int>(high | low << 16));
    x = _mm_unpacklo_epi16(x, x);
    x = _mm_unpacklo_epi32(x, x);  // high four times, then low four times
    x = _mm_slli_epi16(x, 2);
    const __m128i reciprocals = _mm_setr_epi16(8389, 5243, 3277, -32768, 8389, 5243, 3277, -32768);
    const __m128i shifts = _mm_setr_epi16(128, 2048, -32768, -32768, 128, 2048, -32768, -32768);
    const __m128i q = _mm_mulhi_epu16(_mm_mulhi_epu16(x, reciprocals), shifts);
    const __m128i digits = _mm_sub_epi16(q, _mm_slli_epi64(_mm_mullo_epi16(q, _mm_set1_epi16(10)), 16));
    return _mm_add_epi16(digits, _mm_set1_epi16('0'));
}

// For each bit length of a value, the count of decimal digits of the smallest value of
// that length; a value of the length has that many digits or one more.
struct DigitGuesses {
    uint8_t of[33];
};

constexpr DigitGuesses MakeDigitGuesses() {
    DigitGuesses guesses{};
    for (int bits = 1; bits <= 32; ++bits) {
        uint64_t smallest = uint64_t{1} << (bits - 1);
        uint8_t digits = 0;
        for (; smallest != 0; smallest /= 10) ++digits;
        guesses.of[bits] = digits;
    }
    return guesses;
}

constexpr DigitGuesses kDigitGuesses = MakeDigitGuesses();

// Writes '&#', the decimal digits of value (from 128 to 0x10FFFF), ';' at to, storing 20
// bytes; gives the count of units. The value is scaled to eight digits so that its own
// come first, and the ';' is stored over the zeros after them.
inline int32_t PutDecimalReferenceSse2(uint32_t value, unsigned char *to) {
    const int32_t guess = kDigitGuesses.of[32 - __builtin_clz(value)];
    const int32_t digits = guess + (value >= kPowersOfTen[guess]);
    const __m128i d = EightDigitUnits(value * kPowersOfTen[8 - digits]);
    PutUnit(to, '&');
    PutUnit(to + 2, '#');
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 4), d);
    PutUnit(to + 4 + 2 * digits, ';');
    return digits + 3;
}

// ---- Whole blocks ------------------------------------------------------------------------
// Where a block holds text outside ASCII and more than one mark, each unit is written in
// turn without a branch on what it is: its text, as ASCII bytes, is the fixed text its
// code has (itself for ASCII that stays, a name) or else its decimal reference, chosen
// by a mask; every unit stores sixteen units and moves the end by its own length. Marks
// close together then cost no mispredicted branch each, and the stores of one unit do not
// wait for the choices of the one before. The decimal reference comes from two tables
// split at the thousands, which x86 reads as little-endian words.

// For each value below 1115 (1115 thousands pass 0x10FFFF): '&#' and its digits without
// leading zeros, just '&#' for 0, and its count of bytes.
struct DecimalHeads {
    uint64_t text[1115];
    uint8_t length[1115];
};

constexpr DecimalHeads MakeDecimalHeads() {
    DecimalHeads heads{};
    for (uint32_t v = 0; v < 1115; ++v) {
        char digits[4] = {};
        int n = 0;
        for (uint32_t rest = v; rest != 0; rest /= 10) digits[n++] = static_cast<char>('0' + rest % 10);
        uint64_t text = '&' | uint64_t{'#'} << 8;
        for (int k = 0; k < n; ++k) text |= static_cast<uint64_t>(digits[n - 1 - k]) << (16 + 8 * k);
        heads.text[v] = text;
        heads.length[v] = static_cast<uint8_t>(2 + n);
    }
    return heads;
}

constexpr DecimalHeads kDecimalHeads = MakeDecimalHeads();

// For each value below 1000, its three digits with leading zeros and ';': a value from
// 128 on has three digits at least, so a head and a tail always read as its reference.
struct DecimalTails {
    uint32_t text[1000];
};

constexpr DecimalTails MakeDecimalTails() {
    DecimalTails tails{};
    for (uint32_t v = 0; v < 1000; ++v) {
        tails.text[v] = ('0' + v / 100) | ('0' + v / 10 % 10) << 8 | ('0' + v % 10) << 16 | uint32_t{';'} << 24;
    }
    return tails;
}

constexpr DecimalTails kDecimalTails = MakeDecimalTails();

// The text of unit c, whose value is value (its pair's code point where it begins one),
// as ASCII bytes, then zeros but for a fixed text's last byte; its length goes to length,
// 0 when taken: the unit is the low half of a pair written already. kPairs: the value
// may pass 0xFFFF, so its reference may pass eight bytes. Every byte past the length
// lands beyond the text, where the next unit writes.
template <bool kPairs>
inline __m128i UnitText(uint32_t c, uint32_t value, bool taken, size_t *length) {
    const uint32_t at = HtmlEncoderTexts.at[c];
    const unsigned char *const fixed = reinterpret_cast<const unsigned char *>(HtmlEncoderTexts.text) + at;
    // The decimal reference of value, worked out whatever the unit is: up to ten bytes,
    // the last two only from 100000 on.
    // value / 1000 as a multiply: 4294968 = ceil(2^32 / 1000), too large by 0.704, which
    // adds less than 1/1000 to the quotient for every value below 6.1 million, far past
    // the largest code point.
    const uint32_t thousands = static_cast<uint32_t>((uint64_t{value} * 4294968) >> 32);
    const uint32_t headLength = kDecimalHeads.length[thousands];
    const uint32_t shift = 8 * headLength;  // 16 to 48
    const uint32_t keep = uint32_t{0} - (at == 0);
    // The head and tail are joined in a vector's 64-bit lanes, not in a 64-bit integer:
    // on a 32-bit processor that integer is two registers, and moving its halves into a
    // vector goes through memory, where a load of eight bytes cannot be served from two
    // stores of four and waits for them to reach the cache.
    const __m128i tail = _mm_cvtsi32_si128(static_cast<int>(kDecimalTails.text[value - 1000 * thousands]));
    __m128i decimal = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kDecimalHeads.text[thousands])),
                                   _mm_sll_epi64(tail, _mm_cvtsi32_si128(static_cast<int>(shift))));
    // A code point's reference passes eight bytes: the tail's bytes shifted out of the
    // low lane are the high lane's first.
    if (kPairs) {
        decimal = _mm_or_si128(decimal, _mm_slli_si128(_mm_srl_epi64(tail, _mm_cvtsi32_si128(static_cast<int>(64 - shift))), 8));
    }
    decimal = _mm_and_si128(decimal, _mm_set1_epi32(static_cast<int>(keep)));
    // The empty text at offset 0 has length 0, so the sum is one length or the other.
    size_t count = fixed[15] + ((headLength + 4) & keep);
    if (kPairs) count &= size_t{0} - !taken;
    *length = count;
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(fixed)), decimal);
}

// The count of bits set at odd places of v, where Sse2NeedsWork sets them.
inline uint32_t CountMarks(uint32_t v) {
    uint32_t x = v >> 1 & 0x5555;  // a bit at the foot of each two-bit field
    x = (x & 0x3333) + (x >> 2 & 0x3333);
    x = (x + (x >> 4)) & 0x0F0F;
    return (x + (x >> 8)) & 0x1F;
}

// Writes the eight units from i at out, and the low half of a pair that the last begins;
// gives the first unit after them. kPairs: the block holds surrogates, whose values and
// pairs are worked out for the eight at once beforehand, so that no unit's text waits
// on its neighbour's.
template <bool kPairs, typename Widen>
inline size_t EncodeWholeBlock(const unsigned char *data, size_t i, unsigned char *&out) {
    uint32_t values[8];
    uint32_t taken = 0;  // bit 2k + 1: unit k is the low half of a pair
    uint32_t pairs = 0;  // bit 2k + 1: unit k begins a pair
    if (kPairs) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        const __m128i next = _mm_insert_epi16(_mm_srli_si128(x, 2), UnitAt(data, static_cast<int32_t>(i + 8)), 7);
        const __m128i halves = _mm_set1_epi16(static_cast<short>(0xFC00));
        const __m128i pair =
            _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(x, halves), _mm_set1_epi16(static_cast<short>(0xD800))),
                          _mm_cmpeq_epi16(_mm_and_si128(next, halves), _mm_set1_epi16(static_cast<short>(0xDC00))));
        pairs = static_cast<uint32_t>(_mm_movemask_epi8(pair)) & 0xAAAA;
        taken = pairs << 2;
        const __m128i zero = _mm_setzero_si128();
        const __m128i offset = _mm_set1_epi32((0xD800 << 10) + 0xDC00 - 0x10000);
        for (int half = 0; half < 2; ++half) {
            const __m128i c = half == 0 ? _mm_unpacklo_epi16(x, zero) : _mm_unpackhi_epi16(x, zero);
            const __m128i n = half == 0 ? _mm_unpacklo_epi16(next, zero) : _mm_unpackhi_epi16(next, zero);
            const __m128i p = half == 0 ? _mm_unpacklo_epi16(pair, pair) : _mm_unpackhi_epi16(pair, pair);
            const __m128i joined = _mm_sub_epi32(_mm_add_epi32(_mm_slli_epi32(c, 10), n), offset);
            const __m128i value = _mm_or_si128(_mm_and_si128(p, joined), _mm_andnot_si128(p, c));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(values + 4 * half), value);
        }
    }
    unsigned char *to = out;
    // A loop the processor predicts, rather than eight steps whose loads and stores the
    // compiler would interleave and spill.
#pragma GCC unroll 1
    for (size_t k = 0; k < 8; ++k) {
        const uint32_t c = UnitAt(data, static_cast<int32_t>(i + k));
        size_t length;
        const __m128i text = UnitText<kPairs>(c, kPairs ? values[k] : c, (taken >> (2 * k + 1)) & 1, &length);
        Widen::Put(text, to);
        to += 2 * length;
    }
    out = to;
    return i + 8 + (pairs >> 15);
}

// A mask bit for each unit of x from 0x80 on, where Sse2NeedsWork sets it.
inline uint32_t Sse2Beyond(__m128i x) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_adds_epu16(x, _mm_set1_epi16(0x7F80)))) & 0xAAAA;
}

// Whether a block of eight units x, with marks from Sse2NeedsWork, goes whole: where it
// holds units outside ASCII and two marks or more (a bit is left once the lowest goes).
inline bool GoesWhole(__m128i x, uint32_t marks) { return Sse2Beyond(x) != 0 && (marks & (marks - 1)) != 0; }

// Stores a text of up to sixteen ASCII bytes at out as sixteen units.
inline void WidenSse2(__m128i text, unsigned char *out) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(text, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(text, zero));
}

// EncodeUnitsFromWith with the SSE2 reference, where each unit but the first of a pair
// writes its text as a whole block's unit does, without a branch on whether it has a name
// or a number. The unit steps are shared with the plain form and built for the baseline;
// flattened here, the SSE2 steps are inlined into them, which on 32-bit x86 otherwise stay
// a call for each unit.
__attribute__((flatten)) inline size_t EncodeUnitsFromSse2(const unsigned char *data, size_t n, size_t i,
                                                           Utf16Writer *w) {
    do {
        const int64_t end = 2 * static_cast<int64_t>(w->buffer->count);
        if (end + 32 > w->limit) return EncodeUnitsFromWith<PutDecimalReferenceSse2>(data, n, i, w);
        unsigned char *const room = w->at + end;
        const unsigned char *const last = w->at + (w->limit - 32);
        unsigned char *out = room;
        do {
            const uint32_t c = UnitAt(data, static_cast<int32_t>(i));
            if (IsHighSurrogate(c)) {
                i = PutReferenceAt<PutDecimalReferenceSse2>(data, n, i, out);
                continue;
            }
            size_t length;
            WidenSse2(UnitText<false>(c, c, false, &length), out);
            out += 2 * length;
            ++i;
        } while (out <= last && i < n && !StaysAsItIs(UnitAt(data, static_cast<int32_t>(i))));
        Utf16WriterWrote(w, static_cast<int32_t>((out - room) / 2));
    } while (i < n && !StaysAsItIs(UnitAt(data, static_cast<int32_t>(i))));
    return i;
}

// Writes the eight units from i, all ASCII, at out. Mark-up puts its marks close
// together ('<', '>', a quoted value), and a branch on each of them mispredicts; here each
// unit stores its fixed text, which for ASCII sits at a place of its own (HtmlEncoderTexts
// holds them first, in order), and moves the end by the text's length.
inline const unsigned char *AsciiText(const unsigned char *data, size_t i) {
    return HtmlEncoderTexts.text[1 + UnitAt(data, static_cast<int32_t>(i))];
}

inline void EncodeAsciiBlock(const unsigned char *data, size_t i, unsigned char *&out) {
    unsigned char *to = out;
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
        const unsigned char *const text = AsciiText(data, i + k);
        WidenSse2(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text)), to);
        to += 2 * size_t{text[15]};
    }
    out = to;
}

// Where a run of blocks ends: the first unit after it, and where that unit goes.
struct BlocksEnd {
    size_t i;
    unsigned char *out;
};

// Writes whole blocks from i at out, the first of which goes whole, while the next one
// goes whole too, its start is at most lastBase and out at most last. Out of line, so
// that the registers of the mark-by-mark loop that calls it stay its own (both ends come
// back by value, so that none of them lives in memory there); it returns only where the
// text changes, so the call is paid once a run.
template <typename Widen>
inline BlocksEnd EncodeWholeBlocksWith(const unsigned char *data, size_t i, size_t lastBase, const unsigned char *last,
                                       unsigned char *out) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
    do {
        const __m128i halves = _mm_cmpeq_epi16(_mm_and_si128(x, _mm_set1_epi16(static_cast<short>(0xF800))),
                                               _mm_set1_epi16(static_cast<short>(0xD800)));
        i = _mm_movemask_epi8(halves) != 0 ? EncodeWholeBlock<true, Widen>(data, i, out)
                                           : EncodeWholeBlock<false, Widen>(data, i, out);
        if (i > lastBase || out > last) break;
        x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
    } while (GoesWhole(x, Sse2NeedsWork(x)));
    return {i, out};
}

// From this many units, the first block of a text (text + a quarter, for English with
// mark-up) may be renewed from a sample of the text. Text outside ASCII takes five times
// that or more, and the block's doublings would copy 1.25 + 2.5 + 5 times the text; on
// shorter text the copies are within the cache and cost less than the sample.
constexpr size_t kRenewFrom = size_t{1} << 17;

// Four windows of this many units, at each quarter of the text.
constexpr size_t kSampleUnits = 1024;

// Renews the first block for n units from kRenewFrom on, to what the sample suggests: per
// unit 1, plus about 4 for each unit of ASCII that needs work and 6.5 for each outside
// ASCII (names and decimal references of most scripts take 7 or 8 units), and an eighth
// more. Text unlike its sample grows the block as any other.
inline void RenewForTextSse2(const unsigned char *data, size_t n, Utf16Writer *w) {
    uint64_t marked = 0, beyond = 0;
    for (size_t window = 0; window < 4; ++window) {
        const size_t from = n / 4 * window;
        for (size_t k = from; k < from + kSampleUnits; k += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * k));
            marked += CountMarks(Sse2NeedsWork(x));
            beyond += CountMarks(static_cast<uint32_t>(_mm_movemask_epi8(_mm_adds_epu16(x, _mm_set1_epi16(0x7F80)))) & 0xAAAA);
        }
    }
    // In eighths of a unit: n is below 2^31, and the sample's weight below 2^18.
    const uint64_t weight = 32 * (marked - beyond) + 52 * beyond;
    const uint64_t units = n + n * weight / (8 * 4 * kSampleUnits);
    RenewFirstBlock(w, static_cast<int64_t>(2 * units + 2 * units / 8 + 4096));
}

// Bytes a block may write from its start: eight references of ten units and the units
// stored after the last.
constexpr int64_t kBlockReach = 2 * 8 * 10 + 16;

// Units a block may read from its start: its eight, the low half of a pair that its last
// unit begins, and the eight stored after that.
constexpr size_t kBlockUnits = 17;

using WholeBlocksFn = BlocksEnd (*)(const unsigned char *, size_t, size_t, const unsigned char *, unsigned char *);

// Takes a block of eight units x from i, with marks from Sse2NeedsWork, another way than
// mark by mark where that pays, moving i and out past what it wrote: an ASCII block unit
// by unit, a run of blocks outside ASCII through WholeBlocks. False for a block with one
// mark and text outside ASCII, which goes mark by mark.
template <WholeBlocksFn WholeBlocks>
inline bool TakeBlocksWhole(const unsigned char *data, __m128i x, uint32_t marks, size_t &i, unsigned char *&out,
                            size_t lastBase, const unsigned char *last) {
    if (Sse2Beyond(x) == 0) {
        EncodeAsciiBlock(data, i, out);
        i += 8;
        return true;
    }
    if ((marks & (marks - 1)) == 0) return false;
    const BlocksEnd end = WholeBlocks(data, i, lastBase, last, out);
    i = end.i;
    out = end.out;
    return true;
}

// Blocks of eight units from i at out, as EncodeBlocksWith writes them, for a block loop
// of a form's own that takes ASCII its own way: they go on while a block may start (at
// most at lastBase, out at most at last) and up to the next block all in ASCII, which is
// left to the caller unless it is the first.
template <WholeBlocksFn WholeBlocks>
inline void EncodeBlocksOutsideAscii(const unsigned char *data, size_t n, size_t &i, unsigned char *&out,
                                     size_t lastBase, const unsigned char *last) {
    const size_t first = i;
    do {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        const bool ascii = Sse2Beyond(x) == 0;
        if (ascii && i != first) return;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
        const uint32_t marks = Sse2NeedsWork(x);
        if (marks == 0) {
            i += 8;
            out += 16;
            continue;
        }
        if (ascii) {
            EncodeAsciiBlock(data, i, out);
            i += 8;
            return;
        }
        if ((marks & (marks - 1)) != 0) {
            const BlocksEnd end = WholeBlocks(data, i, lastBase, last, out);
            i = end.i;
            out = end.out;
            continue;
        }
        const size_t base = i;
        const size_t at = base + static_cast<size_t>(__builtin_ctz(marks)) / 2;
        out += 2 * (at - i);
        i = PutReferenceAt<PutDecimalReferenceSse2>(data, n, at, out);
        // One mark: the units after it to the block's end, if any, are plain.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i)));
        if (i < base + 8) {
            out += 2 * (base + 8 - i);
            i = base + 8;
        }
    } while (i <= lastBase && out <= last);
}

// Encodes blocks of eight units from i, and the low half of a pair that a block's last
// unit begins, while kBlockUnits are left from a block's start and kBlockReach bytes fit
// the block unaided; gives where it stopped. A block with few marks is stored as it is
// and each unit among them that needs work is then written over by its reference, with
// the units after it stored again after the reference; TakeBlocksWhole takes the others.
template <WholeBlocksFn WholeBlocks>
inline size_t EncodeBlocksWith(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    if (i == 0 && n >= kRenewFrom) RenewForTextSse2(data, n, w);
    const auto step = [data, n](size_t at, unsigned char *&out) {
        return PutReferenceAt<PutDecimalReferenceSse2>(data, n, at, out);
    };
    const auto whole = [data](__m128i x, uint32_t marks, size_t &i, unsigned char *&out, size_t lastBase,
                              const unsigned char *last) {
        return TakeBlocksWhole<WholeBlocks>(data, x, marks, i, out, lastBase, last);
    };
    return Utf16BlocksSse2<Sse2NeedsWork, kBlockUnits, kBlockReach>(data, i, n, w, step, whole);
}

RBSTRINGS_SSE2_END
#endif

}  // namespace
