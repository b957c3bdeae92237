// The AVX2 forms of the URL coders. The encoder classes 32 bytes by their nibbles and
// expands each eight with byte shuffles from a table, with no branch on the text; the
// decoder decodes whole windows of 32 at a fixed step and gathers the kept bytes with
// shuffles. Both hand what is too short for a block to the word or the tail forms.
#include "frame/compact_lanes.h"
#include "frame/cpu.h"
#include "frame/x86.h"
#include "transfer/url_codec.h"
#include "transfer/url_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
namespace {

// The vector encoder tells literals from escapes without the packed entries: for each
// low nibble, a byte whose bit h is set where the character 16h + low is written as
// itself. Both are computed from the entries, so the two option tables stay the one
// statement of which bytes are escaped; the checks below pin what the vector form
// assumes of them: no byte from 0x80 up is literal, a literal is written as itself but
// for the space (whose text is taken from its entry), and an escape is '%' and the
// byte's two digits.
struct UrlLiteralBits {
    uint8_t byLow[16];
};

constexpr UrlLiteralBits BuildUrlLiteralBits(const UrlEscapeEntries &table) {
    UrlLiteralBits bits{};
    for (int c = 0; c < 0x80; ++c) {
        if (table.entry[c].length == 1) bits.byLow[c & 15] = static_cast<uint8_t>(bits.byLow[c & 15] | 1 << (c >> 4));
    }
    return bits;
}

constexpr bool VectorFormHolds(const UrlEscapeEntries &table) {
    for (int c = 0; c < 256; ++c) {
        const UrlEscapeEntry &e = table.entry[c];
        if (e.length == 1 && (c >= 0x80 || (c != ' ' && e.text[0] != static_cast<char>(c)))) return false;
        if (e.length == 3 && (e.text[0] != '%' || e.text[1] != kHexDigits[c >> 4] || e.text[2] != kHexDigits[c & 15]))
            return false;
        if (e.length != 1 && e.length != 3) return false;
    }
    return true;
}

static_assert(VectorFormHolds(kUrlEscapePlain) && VectorFormHolds(kUrlEscapeForm));

constexpr UrlLiteralBits kUrlLiteralPlain = BuildUrlLiteralBits(kUrlEscapePlain);
constexpr UrlLiteralBits kUrlLiteralForm = BuildUrlLiteralBits(kUrlEscapeForm);

// The bit for each high nibble, none from 8 up, where no byte is literal.
constexpr uint8_t kUrlHighBit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0, 0, 0, 0, 0, 0};

// Eight input bytes expand to 8 to 24 output bytes, written with one 32-byte store, from
// one source holding the same sixteen bytes in both halves (the shuffle stays within a
// half): two for each input byte, the byte itself or, for an escape, its high digit,
// then its low digit. An escape's '%' is in no source: its place in the shuffle has the
// top bit set, and the same bit chooses a '%' over what the shuffle gives, so the bytes
// past the eight's text are '%' too, which the next store overwrites. For each escape
// mask of the eight (bit j for byte j), the shuffle and the length written.
struct UrlExpandTable {
    alignas(64) uint8_t shuffle[256][32];
    uint8_t length[256];
};

constexpr UrlExpandTable BuildUrlExpandTable() {
    UrlExpandTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        for (unsigned k = 0; k < 32; ++k) t.shuffle[m][k] = 0x80;
        unsigned k = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if ((m >> j & 1) != 0) {
                t.shuffle[m][k + 1] = static_cast<uint8_t>(2 * j);
                t.shuffle[m][k + 2] = static_cast<uint8_t>(2 * j + 1);
                k += 3;
            } else {
                t.shuffle[m][k++] = static_cast<uint8_t>(2 * j);
            }
        }
        t.length[m] = static_cast<uint8_t>(k);
    }
    return t;
}

constexpr UrlExpandTable kUrlExpand = BuildUrlExpandTable();
static_assert(kUrlExpand.length[0] == 8 && kUrlExpand.length[0xFF] == 24 && kUrlExpand.length[0x81] == 12);

RBSTRINGS_TARGET_AVX2 inline __m256i Broadcast16(const uint8_t *bytes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)));
}

// Writes the eight bytes whose escape mask is m and returns where the next ones go.
RBSTRINGS_TARGET_AVX2 inline unsigned char *UrlExpandEight(__m256i source, __m256i percent, unsigned m,
                                                           unsigned char *w) {
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i *>(kUrlExpand.shuffle[m]));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(w),
                        _mm256_blendv_epi8(_mm256_shuffle_epi8(source, shuffle), percent, shuffle));
    return w + kUrlExpand.length[m];
}

// Encodes blocks of 32 bytes from the start of in while 34 remain, writing from w; gives
// the input taken in *done and returns where the rest goes. Where the space is escaped,
// every literal is written as itself, so one blend fewer.
template <bool kSpaceIsLiteral>
RBSTRINGS_TARGET_AVX2 unsigned char *UrlEncodeVectors(const unsigned char *in, size_t n, const UrlEscapeEntries &table,
                                                      const UrlLiteralBits &bits, unsigned char *w, size_t *done) {
    const __m256i byLow = Broadcast16(bits.byLow);
    const __m256i highBit = Broadcast16(kUrlHighBit);
    const __m256i digits = Broadcast16(reinterpret_cast<const uint8_t *>(kHexDigits));
    const __m256i nibble = _mm256_set1_epi8(0x0F), percent = _mm256_set1_epi8('%'), space = _mm256_set1_epi8(' ');
    const __m256i spaceText = _mm256_set1_epi8(table.entry[0x20].text[0]);
    size_t i = 0;
    // Thirty-two bytes at a time, with no branch on the text: each byte is classed by its
    // two nibbles, keeps itself or, for an escape, takes its high digit, and each eight
    // are gathered, with their low digits and '%'s, by their escape mask. Every store
    // writes 32 bytes, up to 24 past what its eight bytes give, which the next store
    // overwrites. A block's last store ends at most 3 * 24 + 32 bytes past where the
    // block starts writing (at most 3i), so 34 bytes must remain for it to stay within
    // 3n + 4.
    // The input is asked for this far ahead, within its bounds: the processor's own
    // prefetch stops at each 4 KiB page and starts again slowly, so on an input that is
    // not in the cache the loop would wait at every page.
    constexpr size_t kAhead = 2048;
    const size_t aheadUntil = n > kAhead ? n - kAhead : 0;
    while (n - i >= 34) {
        if (i < aheadUntil) _mm_prefetch(reinterpret_cast<const char *>(in + i + kAhead), _MM_HINT_T0);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i low = _mm256_and_si256(v, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        const __m256i literal = _mm256_and_si256(_mm256_shuffle_epi8(byLow, low), _mm256_shuffle_epi8(highBit, high));
        const __m256i escape = _mm256_cmpeq_epi8(literal, _mm256_setzero_si256());
        const __m256i highDigit = _mm256_shuffle_epi8(digits, high), lowDigit = _mm256_shuffle_epi8(digits, low);
        __m256i first = _mm256_blendv_epi8(v, highDigit, escape);
        if (kSpaceIsLiteral) first = _mm256_blendv_epi8(first, spaceText, _mm256_cmpeq_epi8(v, space));
        // The sources of bytes 0-7 and 16-23 in the halves of pairs0, 8-15 and 24-31 in
        // pairs1; each source then copies one half across both.
        const __m256i pairs0 = _mm256_unpacklo_epi8(first, lowDigit), pairs1 = _mm256_unpackhi_epi8(first, lowDigit);
        const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(escape));
        w = UrlExpandEight(_mm256_permute4x64_epi64(pairs0, 0x44), percent, mask & 0xFF, w);
        w = UrlExpandEight(_mm256_permute4x64_epi64(pairs1, 0x44), percent, mask >> 8 & 0xFF, w);
        w = UrlExpandEight(_mm256_permute4x64_epi64(pairs0, 0xEE), percent, mask >> 16 & 0xFF, w);
        w = UrlExpandEight(_mm256_permute4x64_epi64(pairs1, 0xEE), percent, mask >> 24, w);
        i += 32;
    }
    *done = i;
    return w;
}

// At least 34 bytes. Apart from its caller, whose short inputs would otherwise pay for
// this one's frame (registers saved, the stack aligned for vectors).
RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) size_t UrlEncodeBlocksAvx2(const unsigned char *in, size_t n, bool form,
                                                                          unsigned char *out) {
    const UrlEscapeEntries &table = UrlEscapeTable(form);
    const UrlLiteralBits &bits = form ? kUrlLiteralForm : kUrlLiteralPlain;
    size_t done = 0;
    unsigned char *w = table.entry[0x20].length == 1 ? UrlEncodeVectors<true>(in, n, table, bits, out, &done)
                                                     : UrlEncodeVectors<false>(in, n, table, bits, out, &done);
    return static_cast<size_t>(w - out) + UrlEncodeWithEntries(in + done, n - done, form, w);
}

}  // namespace

RBSTRINGS_TARGET_AVX2 size_t UrlEncodeBytesAvx2(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    // Too short for a block: straight to the word form, before any vector is set up.
    if (n < 34) return UrlEncodeWithEntries(in, n, form, out);
    return UrlEncodeBlocksAvx2(in, n, form, out);
}

namespace {

// The shuffle that gathers the kept bytes of each eight of a sixteen-byte half to the
// front of that eight: the table's indices count from the eight's first byte, so the
// second eight's are moved up by 8.
RBSTRINGS_TARGET_AVX2 inline __m128i UrlCompactHalf(unsigned keepLow, unsigned keepHigh) {
    // Loaded, not assembled from integers: 32-bit x86 has no 64-bit one to move.
    const __m128i low = Load64(&kCompactLanes.shuffle[keepLow]), high = Load64(&kCompactLanes.shuffle[keepHigh]);
    return _mm_or_si128(_mm_unpacklo_epi64(low, high), _mm_set_epi64x(0x0808080808080808LL, 0));
}

// Decodes the bytes of a window from p to end, where a '%' lies among the digits of
// another, a byte at a time; gives how far the last escape reaches past the window.
inline unsigned UrlDecodeWindowSlowly(const unsigned char *in, size_t p, size_t end, unsigned char plus,
                                      unsigned char **w) {
    while (p < end) {
        unsigned char b = in[p];
        unsigned char escaped =
            static_cast<unsigned char>(16 * kUrlDigitValues.value[in[p + 1]] + kUrlDigitValues.value[in[p + 2]]);
        bool isEscape = b == '%';
        *(*w)++ = isEscape ? escaped : b == '+' ? plus : b;
        p += isEscape ? 3 : 1;
    }
    return static_cast<unsigned>(p - end);
}

// At least 18 bytes; apart from its caller, as the encoder's blocks are.
RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) size_t UrlDecodeBlocksAvx2(const unsigned char *in, size_t n, bool form,
                                                                          unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    const __m256i percent = _mm256_set1_epi8('%');
    const __m256i plusFrom = _mm256_set1_epi8('+'), plusTo = _mm256_set1_epi8(static_cast<char>(plus));
    unsigned char *w = out;
    // Every window of 32 bytes decodes whole: each '%' takes the value of the two bytes
    // after it, those two are dropped and the rest gathered, eight at a time, with a
    // shuffle. A '%' in the last two places has its digits in the next window, which
    // skips them, so the windows follow each other at a fixed step and no load waits on
    // the text; the skip is read from the '%' flags themselves, which the skip of the
    // window before never reaches, so no window waits on the one before either. 34 bytes
    // must remain, so that every digit lies in the input; a '%' among the digits of
    // another sends the window a byte at a time, as the tail does. The output never runs
    // ahead of the input, so each eight-byte store fits. Windows of sixteen take the rest
    // while eighteen bytes remain.
    unsigned skip = 0;
    // Walked by pointer, against a bound: on 32-bit x86 the text's start and an index
    // would take two of its six registers.
    const unsigned char *p = in;
    const unsigned char *const stop = in + (n >= 34 ? n - 33 : 0);
    while (p < stop) {
        const __m256i v = Load256(p);
        const __m256i high = HexDigitValuesByTable(Load256(p + 1));
        // Each byte's low digit is the next byte's high one, moved down a lane; the last
        // byte's, which lies past the window, is 0 here and put in after the stores.
        const __m256i low = _mm256_alignr_epi8(_mm256_permute2x128_si256(high, high, 0x81), high, 1);
        const __m256i isPercent = _mm256_cmpeq_epi8(v, percent);
        const uint32_t percents = LaneMask(isPercent);
        const uint32_t skipped = (1u << skip) - 1;
        const uint32_t escapes = percents & ~skipped;
        const uint32_t digits = (escapes << 1 | escapes << 2) | skipped;
        if ((escapes & digits) != 0) {
            const size_t at = static_cast<size_t>(p - in);
            skip = UrlDecodeWindowSlowly(in, at + skip, at + 32, plus, &w);
            p += 32;
            continue;
        }
        // Digit values are at most 15, so the shift moves no bit across a byte.
        const __m256i escaped = _mm256_or_si256(_mm256_slli_epi16(high, 4), low);
        const __m256i plain = _mm256_blendv_epi8(v, plusTo, _mm256_cmpeq_epi8(v, plusFrom));
        const __m256i decoded = _mm256_blendv_epi8(plain, escaped, isPercent);
        const uint32_t keep = ~digits;
        const unsigned k0 = keep & 0xFF, k1 = keep >> 8 & 0xFF, k2 = keep >> 16 & 0xFF, k3 = keep >> 24;
        const __m256i packed = _mm256_shuffle_epi8(
            decoded, _mm256_inserti128_si256(_mm256_castsi128_si256(UrlCompactHalf(k0, k1)), UrlCompactHalf(k2, k3), 1));
        const __m128i half0 = _mm256_castsi256_si128(packed), half1 = _mm256_extracti128_si256(packed, 1);
        // w has no alignment: the high eights go through the integer store made for any
        // address, not a store of a double, which claims eight-byte alignment.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), half0);
        w += kCompactLanes.count[k0];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_unpackhi_epi64(half0, half0));
        w += kCompactLanes.count[k1];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), half1);
        w += kCompactLanes.count[k2];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_unpackhi_epi64(half1, half1));
        w += kCompactLanes.count[k3];
        // An escape in the last place is kept, so it is the last byte written. w is past
        // the output's start: the first window always keeps its first byte.
        const unsigned lastLow = static_cast<unsigned>(kUrlDigitValues.value[p[33]]) & (0u - (escapes >> 31));
        w[-1] = static_cast<unsigned char>(w[-1] | lastLow);
        skip = (percents >> 30 & 1) + 2 * (percents >> 31 & 1);
        p += 32;
    }
    size_t i = static_cast<size_t>(p - in);
    const __m128i percent16 = _mm_set1_epi8('%');
    const __m128i plusFrom16 = _mm_set1_epi8('+'), plusTo16 = _mm_set1_epi8(static_cast<char>(plus));
    while (n - i >= 18) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        // The digits after each byte, valued at once in the halves of one vector.
        const __m256i values = HexDigitValuesByTable(
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 1))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 2)), 1));
        const __m128i isPercent = _mm_cmpeq_epi8(v, percent16);
        const unsigned percents = static_cast<unsigned>(_mm_movemask_epi8(isPercent));
        const unsigned skipped = (1u << skip) - 1;
        const unsigned escapes = percents & ~skipped;
        const unsigned digits = (escapes << 1 | escapes << 2) | skipped;
        if ((escapes & digits) != 0) {
            skip = UrlDecodeWindowSlowly(in, i + skip, i + 16, plus, &w);
            i += 16;
            continue;
        }
        const __m128i escaped =
            _mm_or_si128(_mm_slli_epi16(_mm256_castsi256_si128(values), 4), _mm256_extracti128_si256(values, 1));
        const __m128i plain = _mm_blendv_epi8(v, plusTo16, _mm_cmpeq_epi8(v, plusFrom16));
        const __m128i packed = _mm_shuffle_epi8(_mm_blendv_epi8(plain, escaped, isPercent),
                                                UrlCompactHalf(~digits & 0xFF, ~digits >> 8 & 0xFF));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), packed);
        w += kCompactLanes.count[~digits & 0xFF];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_unpackhi_epi64(packed, packed));
        w += kCompactLanes.count[~digits >> 8 & 0xFF];
        skip = (percents >> 14 & 1) + 2 * (percents >> 15 & 1);
        i += 16;
    }
    return UrlDecodeTail(in, i + skip, n, form, w, out);
}

}  // namespace

RBSTRINGS_TARGET_AVX2 size_t UrlDecodeBytesAvx2(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    if (n < 18) return UrlDecodeTail(in, 0, n, form, out, out);
    return UrlDecodeBlocksAvx2(in, n, form, out);
}

const UrlBytesForm kUrlDecodeAvx2 = UrlDecodeBytesAvx2;
const UrlBytesForm kUrlEncodeAvx2 = UrlEncodeBytesAvx2;
RBSTRINGS_SSE2_END
#endif
