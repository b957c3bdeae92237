// Reading HTML character references back into characters: named ones from the entity
// table, decimal and hexadecimal ones. Anything that is not a reference in the narrow
// form below stays in the text unit for unit, mark-up included.
#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "frame/host.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/utf16_pass.h"

#if defined(RBSTRINGS_HAVE_SSE2)
#include <immintrin.h>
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

#if defined(RBSTRINGS_HAVE_SSE2)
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
#endif

// Each decodes the '&' at i of the n units (which fit the host's length) through the
// writer, and gives the position after what it took.
size_t DecodeAmpersandWord(const unsigned char *data, size_t n, size_t i, Utf16Writer *w) {
    const auto put = [w](uint16_t unit) { Utf16WriterUnit(w, unit); };
    return static_cast<size_t>(
        DecodeAmpersandAt<HtmlEntityByNameQuick>(data, static_cast<int32_t>(n), static_cast<int32_t>(i), put));
}

#if defined(RBSTRINGS_HAVE_SSE2)
// The word a reference text of count units packs into, from the first eight as x: the
// low byte of each unit (or 0xFF, or 0 from 0x8000 on), the first one lowest, none past
// count. Any text but a name may pack into a name's word, so the row it leads to is
// checked against the units themselves.
inline uint64_t PackedText(__m128i x, int32_t count) {
    const uint64_t packed = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(x, _mm_setzero_si128())));
    return count >= 8 ? packed : packed & ((uint64_t{1} << (8 * count)) - 1);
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

// ---- Blocks of sixteen units, where AVX2 runs -------------------------------------------
// As the blocks of eight, with each reference's ';' read from flags the block takes once
// for its own units and the sixteen after them, so that the place of the next reference
// waits on no compare of the last one's units.

// Units a block may read from its start: two vectors of flags; a reference of ten units
// begun by its last unit, and the sixteen stored after it.
constexpr size_t kWideBlockUnits = 15 + 10 + 16;
// Bytes a block may write from its start: no more units than it takes, and the sixteen
// stored after the last reference.
constexpr int64_t kWideBlockReach = 2 * (15 + 10) + 32;

RBSTRINGS_TARGET_AVX2 inline uint32_t Avx2Equal(__m256i x, short unit) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(x, _mm256_set1_epi16(unit))));
}

// Decodes blocks of sixteen units from i while a block has its units and its reach
// unaided; gives where it stopped. A block ends past its sixteenth unit when a reference
// begun in it runs on.
RBSTRINGS_TARGET_AVX2 size_t DecodeBlocksAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    if (n < kWideBlockUnits) return i;
    unsigned char *const begin = w->at + 2 * static_cast<size_t>(w->buffer->count);
    const unsigned char *in = data + 2 * i;
    unsigned char *out = begin;
    const unsigned char *const inLast = data + 2 * (n - kWideBlockUnits);
    const unsigned char *const outLast = w->at + (w->unitEnd - kWideBlockReach);  // the last start with room
    while (in <= inLast && out <= outLast) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), x);
        uint64_t marks = Avx2Equal(x, '&');
        if (marks == 0) {
            in += 32;
            out += 32;
            continue;
        }
        // Flags and places within the block count bytes from its start: two flag bits,
        // two bytes, for each unit. The ';' flags cover the block and the sixteen units
        // after it.
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32));
        const uint64_t semicolons = Avx2Equal(x, ';') | static_cast<uint64_t>(Avx2Equal(next, ';')) << 32;
        // Input byte k of the block goes to the output at shifted + k, which moves back by
        // what each reference gives up (an address, as it may lie before the block);
        // taken is the input the references took.
        uintptr_t shifted = reinterpret_cast<uintptr_t>(out);
        int32_t taken = 0;
        do {
            const int32_t ampersand = __builtin_ctzll(marks);
            // The first ';' after the '&' (bit 63 stands for none) and the length of the
            // reference text before it, as ReferenceText measures it: 9 past eight units.
            const int32_t semicolon = __builtin_ctzll((semicolons & ~uint64_t{0} << ampersand) | uint64_t{1} << 63);
            const auto measured = static_cast<int32_t>(static_cast<uint32_t>(semicolon - ampersand) / 2) - 1;
            const int32_t count = measured < 9 ? measured : 9;
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + ampersand + 2));
            const HtmlNameRow &row = HtmlNameRowOf(PackedText(units, count));
            unsigned char *to = reinterpret_cast<unsigned char *>(shifted + static_cast<uint32_t>(ampersand));
            if (IsNameOf(row, units, count)) {
                memcpy(to, &row.code, 2);
                taken = semicolon + 2;  // past the ';', at most 18 units after the '&'
                to += 2;
            } else {
                const auto put = [&to](uint16_t unit) {
                    memcpy(to, &unit, 2);
                    to += 2;
                };
                taken = 2 * static_cast<int32_t>(DecodeNumericOrAmpersand(static_cast<size_t>(ampersand) / 2, units, count, put));
            }
            shifted = reinterpret_cast<uintptr_t>(to) - static_cast<uint32_t>(taken);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + taken)));
            marks &= ~uint64_t{0} << taken;  // taken is at most 50 bytes
        } while (marks != 0);
        if (taken < 32) taken = 32;
        in += taken;
        out = reinterpret_cast<unsigned char *>(shifted + static_cast<uint32_t>(taken));
    }
    w->buffer->count += static_cast<int32_t>((out - begin) / 2);
    return static_cast<size_t>(in - data) / 2;
}
#endif

constexpr Utf16Pass kDecodePlain = DecodeUnitsPlain;
constexpr Utf16Pass kDecodeWord = Utf16PassWith<CopyRunWith<ScanWord>, DecodeAmpersandWord>;
#if defined(RBSTRINGS_HAVE_SSE2)
constexpr Utf16Pass kDecodeSse2 =
    Utf16PassWith<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksSse2>;
constexpr Utf16Pass kDecodeAvx2 =
    Utf16PassWith<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksAvx2>;
#endif

}  // namespace

const Utf16Pass &DecodeUnitsFor(Isa isa) {
    return *IsaPick<Utf16Pass>(isa, &kDecodePlain, &kDecodeWord, RBSTRINGS_IF_SSE2(&kDecodeSse2),
                                RBSTRINGS_IF_SSE2(&kDecodeAvx2));
}

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8. The output never has more units than the input, so the first
// block never grows.
extern "C" HostString DecodingFromHTMLQLX(HostString s) {
    return RunUtf16Pass(s, IsaChosen<Utf16Pass, DecodeUnitsFor>());
}
