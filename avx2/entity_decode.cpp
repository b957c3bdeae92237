// The entity decoder in AVX2: a stretch of text is scanned for all its '&'s before any
// is decoded, so that decoding a reference waits on nothing but where the last one
// ended, and the text between references is copied in whole vectors; decimal references
// are weighed in a vector.
#include "frame/word.h"
#include "html/entity_decode_forms.h"
#include "html/utf16_pass.h"

#if defined(RBSTRINGS_X86)
namespace {

RBSTRINGS_SSE2_BEGIN
// A stretch's '&' places are listed a window of 64 units at a time (32 on a 32-bit
// processor, below), eight written for every window whether it has them or not; then
// each place is decoded in turn. Only a window of more than eight '&'s and a run of more
// than 64 plain units branch on the text.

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
// The places a window of text with few references is given, at either width: English
// text written with references has up to four in most 32-unit windows.
constexpr uint32_t kFewPlaces = 4;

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

// Writes the places of m's lowest kPlaces bits from from on, a window's last place for
// each bit m lacks; gives m without them.
template <int kPlaces>
inline PlaceMask ListPlaces(uint16_t *to, PlaceMask m, uint32_t from) {
    for (int k = 0; k < kPlaces; ++k) {
        to[k] = static_cast<uint16_t>(from + LowestBit(m | PlaceMask{1} << (kWindowUnits - 1)));
        m &= m - 1;
    }
    return m;
}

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
RBSTRINGS_TARGET_AVX2 size_t DecodeStretchesAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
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
        // Every '&' of the stretch, in order: a fixed number of places written for each
        // window, as many kept as it has. A window with at most kFewPlaces takes that
        // many writes, any other eight and a loop past them, so that text with few
        // references and text with many each keep to one side of the branch.
        size_t count = 0;
        for (size_t at = start; at < end; at += kWindowUnits) {
            PlaceMask m = WindowAmpersands(data + 2 * at, ampersands);
            if (end - at < kWindowUnits) m &= (PlaceMask{1} << (end - at)) - 1;
            const uint32_t found = BitCount(m);
            const auto from = static_cast<uint32_t>(at - start);
            uint16_t *const to = places + count;
            if (found <= kFewPlaces) {
                ListPlaces<kFewPlaces>(to, m, from);
            } else {
                m = ListPlaces<8>(to, m, from);
                for (uint32_t k = 8; k < found; ++k) {
                    to[k] = static_cast<uint16_t>(from + LowestBit(m));
                    m &= m - 1;
                }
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
            // On a 32-bit processor, with eight vector registers, the eight units taken
            // from the wider load were kept on the stack and read back: there they are
            // loaded again on their own.
            const __m128i units = kWindowUnits == 32 ? Load128(data + 2 * at + 2) : _mm256_castsi256_si128(text);
            const HtmlNameRow &row = HtmlNameRowOf(PackedText(units, length));
            if (IsNameOf(row, units, length)) {
                memcpy(out, &row.code, 2);
                out += 2;
                i = at + static_cast<size_t>(length) + 2;
            } else {
                // Written through a copy of out: out itself, whose address no call then
                // takes, stays in a register through the loop.
                unsigned char *to = out;
                const auto put = [&to](uint16_t unit) {
                    memcpy(to, &unit, 2);
                    to += 2;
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
                out = to;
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

// DecodeStretchesAvx2 where a stretch can start: the pass asks again after each reference
// near the end of the text, and the call's set-up was a large part of a short text's time.
inline size_t DecodeBlocksAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    return i + kStretchTail < n ? DecodeStretchesAvx2(data, i, n, w) : i;
}
RBSTRINGS_SSE2_END

}  // namespace

const Utf16Pass kEntityDecodeAvx2 =
    Utf16PassSse2With<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksAvx2>;
#endif
