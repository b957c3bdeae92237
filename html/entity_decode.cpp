// Reading HTML character references back into characters: named ones from the entity
// table, decimal and hexadecimal ones. Anything that is not a reference in the narrow
// form below stays in the text unit for unit, mark-up included.
#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "frame/host.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/utf16_pass.h"

#include "frame/word.h"
#include "frame/x86.h"

#if defined(RBSTRINGS_HAVE_ALTIVEC)
#include "altivec/kernels.h"
#endif

namespace {

// The reference text after '&' runs to the first ';' or to the end of the text, and is a
// reference only with 1 to 8 units: enough for the longest table name ("thetasym") and
// for '&#1114111;' and '&#x10FFFF;'. Nothing longer is ever scanned for its ';'.
constexpr int32_t kMaxReferenceText = 8;
// The longest numeric reference text whose units after the digits are dropped.
constexpr int32_t kMaxLooseNumeric = 6;

// A digit of the base, 10 or 16; -1 for any other unit.
int32_t DigitValue(uint16_t unit, int32_t base) {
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
int32_t NumericValue(const uint16_t *r, int32_t count, bool digitsAlone) {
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
void PutValue(int32_t value, Put put) {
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

}  // namespace

void DecodeUnitsPlain(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    const auto put = [buffer](uint16_t unit) { Utf16BufferAppendUnit(buffer, unit); };
    int32_t i = 0;
    while (i < n) {
        uint16_t c = UnitAt(data, i);
        if (c == '&') {
            i = DecodeAmpersandAt<HtmlEntityByName>(data, n, i, put);
        } else {
            put(c);
            ++i;
        }
    }
}

namespace {

// ---- The fast forms ---------------------------------------------------------------------
// Scans give the first '&' from i on, or n.
size_t ScanPlain(const unsigned char *data, size_t i, size_t n) {
    while (i < n && UnitAt(data, static_cast<int32_t>(i)) != '&') ++i;
    return i;
}

// The high bit of each 16-bit lane that is zero, exactly, in either byte order.
inline uint64_t ZeroLanes(uint64_t v) {
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFULL;
    return ~(((v & kLow) + kLow) | v) & 0x8000800080008000ULL;
}

size_t ScanWord(const unsigned char *data, size_t i, size_t n) {
    while (i + 4 <= n && ZeroLanes(LoadWord(data + 2 * i) ^ 0x0026002600260026ULL) == 0) i += 4;
    return ScanPlain(data, i, n);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
size_t ScanSse2(const unsigned char *data, size_t i, size_t n) {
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
RBSTRINGS_SSE2_END
#endif

// Each decodes the '&' at i of the n units (which fit the host's length) through the
// writer, and gives the position after what it took.
size_t DecodeAmpersandWord(const unsigned char *data, size_t n, size_t i, Utf16Writer *w) {
    const auto put = [w](uint16_t unit) { Utf16WriterUnit(w, unit); };
    return static_cast<size_t>(
        DecodeAmpersandAt<HtmlEntityByNameQuick>(data, static_cast<int32_t>(n), static_cast<int32_t>(i), put));
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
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

size_t DecodeAmpersandSse2(const unsigned char *data, size_t n, size_t at, Utf16Writer *w) {
    if (at + 9 >= n) return DecodeAmpersandWord(data, n, at, w);
    return DecodeReferenceSse2(data, at, [w](uint16_t unit) { Utf16WriterUnit(w, unit); });
}

// ---- Blocks of eight units --------------------------------------------------------------
// Where the block surely has room, eight units are stored as they are and each '&' among
// them is then written over by what it decodes to, with the units after what it took
// stored again after that: no scan ends at a reference.

// Units a block may read from its start: a reference of ten units begun by its last
// unit, and the eight stored after it.
constexpr size_t kBlockUnits = 7 + 10 + 8;
// Bytes a block may write from its start: no more units than it takes, and the eight
// stored after the last reference.
constexpr int64_t kBlockReach = 2 * (7 + 10) + 16;

// Decodes blocks of eight units from i while a block has its units and its reach unaided;
// gives where it stopped. A block ends past its eighth unit when a reference begun in it
// runs on.
size_t DecodeBlocksSse2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    const auto step = [data](size_t at, unsigned char *&out) {
        return DecodeReferenceSse2(data, at, [&out](uint16_t unit) {
            memcpy(out, &unit, 2);
            out += 2;
        });
    };
    return Utf16BlocksSse2<Sse2Ampersands, kBlockUnits, kBlockReach>(data, i, n, w, step);
}

// ---- Stretches of '&' places, where AVX2 runs -----------------------------------------
// A stretch of text is first scanned for its '&'s, whose places are listed a window of 64
// units at a time (32 on a 32-bit processor, below), eight written for every window
// whether it has them or not; then each place is decoded in turn, the text before it
// copied in whole vectors. Only a window of
// more than eight '&'s and a run of more than 64 plain units branch on the text, and the
// decoding of one reference waits on nothing but where the last one ended.

// The most units of a stretch, and the units past its end that its work may read: the
// last window, a reference's text, a copy of 64 units begun before the end.
constexpr size_t kStretchUnits = 1024;
constexpr size_t kStretchTail = 64;
// Output bytes past the place of the stretch's end that its work may write: a copy's 128.
constexpr int64_t kStretchReach = 128;

// A bit for each of the 32 units of a and b that is unit, the first one lowest.
RBSTRINGS_TARGET_AVX2 inline uint32_t Avx2Flags(__m256i a, __m256i b, __m256i unit) {
    const __m256i bytes = _mm256_packs_epi16(_mm256_cmpeq_epi16(a, unit), _mm256_cmpeq_epi16(b, unit));
    // packs works within each half: put the quarters back in order.
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(bytes, 0xD8)));
}

RBSTRINGS_TARGET_AVX2 inline void Avx2Copy64Units(unsigned char *to, const unsigned char *from) {
    const __m256i a = Load256(from), b = Load256(from + 32), c = Load256(from + 64), d = Load256(from + 96);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 96), d);
}

// units units copied 64 at a time, at least 64: the copy runs past them into room that
// the next write overwrites.
RBSTRINGS_TARGET_AVX2 inline void Avx2CopyUnits(unsigned char *to, const unsigned char *from, size_t units) {
    Avx2Copy64Units(to, from);
    for (size_t k = 64; k < units; k += 64) Avx2Copy64Units(to + 2 * k, from + 2 * k);
}

// The '&'s of a window of units, a bit each, in a mask as wide as a register: on a 32-bit
// processor a 64-bit mask is two registers, and each step over its bits (the lowest,
// clearing it, the count) several instructions and a 64-bit multiply, so the windows
// there are 32 units. Either width lists the same places in the same order.
#if UINTPTR_MAX > 0xFFFFFFFFu
using PlaceMask = uint64_t;
#else
using PlaceMask = uint32_t;
#endif
constexpr size_t kWindowUnits = 8 * sizeof(PlaceMask);

RBSTRINGS_TARGET_AVX2 inline PlaceMask WindowAmpersands(const unsigned char *p, __m256i ampersands) {
    const uint32_t first = Avx2Flags(Load256(p), Load256(p + 32), ampersands);
    if (kWindowUnits == 32) return first;
    return static_cast<PlaceMask>(first | static_cast<uint64_t>(Avx2Flags(Load256(p + 64), Load256(p + 96), ampersands))
                                              << 32);
}

inline uint32_t BitCount(uint64_t m) {
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    return static_cast<uint32_t>((((m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu) * 0x0101010101010101u) >> 56);
}

inline uint32_t BitCount(uint32_t m) {
    m -= (m >> 1) & 0x55555555u;
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    return (((m + (m >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

inline unsigned LowestBit(uint64_t m) { return LowestBit64(m); }
inline unsigned LowestBit(uint32_t m) { return static_cast<unsigned>(__builtin_ctz(m)); }

// Lane j of the result takes unit j - (8 - count) where that is a digit's place, 1 to
// count - 1, for each count: the digits of '#' and count - 1 of them end in lane 7.
struct DigitLanes {
    alignas(16) uint8_t of[9][16];
};

constexpr DigitLanes AlignDigits() {
    DigitLanes t{};
    for (int32_t c = 0; c < 9; ++c) {
        for (int32_t j = 0; j < 8; ++j) {
            const int32_t from = j - (8 - c);
            const bool digit = c >= 2 && from >= 1 && from < c;
            t.of[c][2 * j] = digit ? static_cast<uint8_t>(2 * from) : 0x80;
            t.of[c][2 * j + 1] = digit ? static_cast<uint8_t>(2 * from + 1) : 0x80;
        }
    }
    return t;
}

constexpr DigitLanes kDigitLanes = AlignDigits();

// NumericValue for a reference text of count units whose first eight are x, where the
// text is '#' and decimal digits alone; -1 for any other text, which NumericValue reads.
// The digits are weighed in pairs, then in fours.
RBSTRINGS_TARGET_AVX2 inline int32_t DecimalValue(__m128i x, int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    // Units from '0' to '9': neither above '9' nor below '0'.
    const __m128i digit = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, _mm_set1_epi16('9')), zero),
                                        _mm_cmpeq_epi16(_mm_subs_epu16(_mm_set1_epi16('0'), x), zero));
    const auto digits = static_cast<uint32_t>(_mm_movemask_epi8(digit));
    const uint32_t wanted = count >= 2 && count <= 8 ? ((1u << (2 * count)) - 1) & ~3u : 0;
    if (wanted == 0 || (digits & wanted) != wanted || (_mm_cvtsi128_si32(x) & 0xFFFF) != '#') return -1;
    const __m128i values = _mm_shuffle_epi8(_mm_sub_epi16(x, _mm_set1_epi16('0')),
                                            _mm_load_si128(reinterpret_cast<const __m128i *>(kDigitLanes.of[count])));
    const __m128i pairs = _mm_madd_epi16(values, _mm_set1_epi32(1 << 16 | 10));  // the first of each pair weighs 10
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, zero), _mm_set1_epi32(1 << 16 | 100));
    const int32_t value = _mm_cvtsi128_si32(fours) * 10000 + _mm_cvtsi128_si32(_mm_srli_si128(fours, 4));
    return value <= 0x10FFFF ? value : 0;  // at most seven digits
}

// Decodes stretches from i while a stretch has its tail to read and its output room
// unaided; gives where it stopped, which lies past the last stretch when a reference
// begun in it runs on.
RBSTRINGS_TARGET_AVX2 size_t DecodeBlocksAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    unsigned char *const begin = w->at + 2 * static_cast<size_t>(w->buffer->count);
    unsigned char *out = begin;
    const __m256i ampersands = _mm256_set1_epi16('&');
    const __m256i semicolons = _mm256_set1_epi16(';');
    uint16_t places[kStretchUnits + 8];  // from the stretch's start, with room for a window's spare writes
    size_t start = i;                   // the stretch's start, where the last one ended
    while (start + kStretchTail < n) {
        // The stretch ends where its tail can still be read and where its output, which
        // has no more units than its text, still fits; out is where unit i goes.
        size_t end = n - kStretchTail;
        if (end > start + kStretchUnits) end = start + kStretchUnits;
        const int64_t room = (w->limit - (out - w->at) - kStretchReach) / 2 + static_cast<int64_t>(i);
        if (room <= static_cast<int64_t>(start)) break;
        if (static_cast<int64_t>(end) > room) end = static_cast<size_t>(room);
        // Every '&' of the stretch, in order: eight places written for each window, as
        // many kept as it has.
        size_t count = 0;
        for (size_t at = start; at < end; at += kWindowUnits) {
            PlaceMask m = WindowAmpersands(data + 2 * at, ampersands);
            if (end - at < kWindowUnits) m &= (PlaceMask{1} << (end - at)) - 1;
            const uint32_t found = BitCount(m);
            const auto from = static_cast<uint32_t>(at - start);
            uint16_t *const to = places + count;
            for (int k = 0; k < 8; ++k) {
                to[k] = static_cast<uint16_t>(from + LowestBit(m | PlaceMask{1} << (kWindowUnits - 1)));
                m &= m - 1;
            }
            for (uint32_t k = 8; k < found; ++k) {
                to[k] = static_cast<uint16_t>(from + LowestBit(m));
                m &= m - 1;
            }
            count += found;
        }
        for (size_t k = 0; k < count; ++k) {
            const size_t at = start + places[k];
            if (at < i) continue;  // within the last reference
            Avx2CopyUnits(out, data + 2 * i, at - i);
            out += 2 * (at - i);
            // The reference text: its length up to the first ';' (as ReferenceText measures
            // it, 9 past eight units), its first eight units.
            const __m256i text = Load256(data + 2 * at + 2);
            const uint32_t ends = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(text, semicolons)));
            const auto length = static_cast<int32_t>(__builtin_ctz(ends | uint32_t{1} << 18) / 2);
            const __m128i units = _mm256_castsi256_si128(text);
            const HtmlNameRow &row = HtmlNameRowOf(PackedText(units, length));
            if (IsNameOf(row, units, length)) {
                memcpy(out, &row.code, 2);
                out += 2;
                i = at + static_cast<size_t>(length) + 2;
            } else {
                const auto put = [&out](uint16_t unit) {
                    memcpy(out, &unit, 2);
                    out += 2;
                };
                const int32_t value = DecimalValue(units, length);
                if (value > 0) {
                    PutValue(value, put);
                    i = at + static_cast<size_t>(length) + 2;
                } else if (value == 0) {
                    put('&');
                    i = at + 1;
                } else {
                    i = DecodeNumericOrAmpersand(at, units, length, put);
                }
            }
        }
        if (i < end) {
            Avx2CopyUnits(out, data + 2 * i, end - i);
            out += 2 * (end - i);
            i = end;
        }
        start = end;
    }
    w->buffer->count += static_cast<int32_t>((out - begin) / 2);
    return i;
}
RBSTRINGS_SSE2_END
#endif


}  // namespace

const Utf16Pass kEntityDecodePlain = DecodeUnitsPlain;
const Utf16Pass kEntityDecodeWord = Utf16PassWith<CopyRunWith<ScanWord>, DecodeAmpersandWord>;
#if defined(RBSTRINGS_HAVE_ALTIVEC)
// The word form with its runs found by the AltiVec scan, the one function built apart.
const Utf16Pass kEntityDecodeAltivec = Utf16PassWith<CopyRunWith<EntityDecodeScanAltivec>, DecodeAmpersandWord>;
#endif
#if defined(RBSTRINGS_X86)
const Utf16Pass kEntityDecodeSse2 =
    Utf16PassWith<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksSse2>;
const Utf16Pass kEntityDecodeAvx2 =
    Utf16PassWith<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksAvx2>;
#endif

const Utf16Pass &DecodeUnitsFor(Isa isa) { return *KernelsFor(isa).decodeEntities; }

namespace {

// The output never has more units than the input, so the first block never grows; the
// bytes past the text (the widest step's reach, 128, and the buffer's margin) let the
// block steps run to its end.
int64_t DecodeFirstBlock(int64_t bytes) { return bytes + 160; }

}  // namespace

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8.
extern "C" HostString DecodingFromHTMLQLX(HostString s) {
    return RunUtf16Pass(s, (*Kernels().decodeEntities), DecodeFirstBlock);
}
