// The AVX2 form of tag removal: thirty-two bytes at a time, and, without a replacement
// or with one of a byte, whole blocks whose text is told from their tags by the brackets'
// masks and compacted by byte shuffles, where the narrower forms go run by run.
#include "frame/compact_lanes.h"
#include "html/tag_strip.h"
#include "html/tag_strip_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

namespace {

struct Avx2Scan {
    RBSTRINGS_TARGET_AVX2 static __m256i Load(const unsigned char *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    RBSTRINGS_TARGET_AVX2 static uint32_t Opens(__m256i x) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('<'))));
    }
    RBSTRINGS_TARGET_AVX2 static uint32_t Brackets(__m256i x) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('<')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('>')))));
    }
    RBSTRINGS_TARGET_AVX2 static size_t CopyText(const unsigned char *s, size_t n, unsigned char *d) {
        if (n < 32) return Sse2Scan::CopyText(s, n, d);
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i x = Load(s + i);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), x);
            const uint32_t m = Opens(x);
            if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
        }
        if (i == n) return n;
        const __m256i x = Load(s + n - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), x);
        const uint32_t m = Opens(x) >> (32 - (n - i));
        return m != 0 ? i + static_cast<size_t>(__builtin_ctz(m)) : n;
    }
    RBSTRINGS_TARGET_AVX2 static size_t FindBracket(const unsigned char *s, size_t n) {
        if (n < 32) return Sse2Scan::FindBracket(s, n);
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const uint32_t m = Brackets(Load(s + i));
            if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
        }
        if (i == n) return n;
        const uint32_t m = Brackets(Load(s + n - 32)) >> (32 - (n - i));
        return m != 0 ? i + static_cast<size_t>(__builtin_ctz(m)) : n;
    }
};

// Each bit of the result the parity of the bits of b at and below it.
inline uint32_t PrefixXor(uint32_t b) {
    b ^= b << 1;
    b ^= b << 2;
    b ^= b << 4;
    b ^= b << 8;
    b ^= b << 16;
    return b;
}

// The bits from a up to e (exclusive), for 0 <= a <= e <= 32.
inline uint32_t Span(unsigned a, unsigned e) { return static_cast<uint32_t>((uint64_t{1} << e) - (uint64_t{1} << a)); }

// The text of a block whose brackets (lt, gt) are taken one at a time, from the level
// before it; level becomes the level after it.
uint32_t WalkBrackets(uint32_t lt, uint32_t gt, int64_t *level) {
    uint32_t text = 0;
    unsigned from = *level == 0 ? 0 : 32;  // where the text now running began
    int64_t l = *level;
    for (uint32_t b = lt | gt; b != 0; b &= b - 1) {
        const unsigned at = static_cast<unsigned>(__builtin_ctz(b));
        if ((lt >> at & 1) != 0) {
            if (l == 0) text |= Span(from, at);
            ++l;
        } else if (l > 0 && --l == 0) {
            from = at + 1;
        }
    }
    if (l == 0) text |= Span(from, 32);
    *level = l;
    return text;
}

// Each byte of the result all ones where its bit of m is set.
RBSTRINGS_TARGET_AVX2 inline __m256i BitsToBytes(uint32_t m) {
    const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(m)),
                                               _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                                                2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The lanes of x whose bit of keep is set, in order, at out; gives how many. Writes up to
// 32 bytes at out whatever it keeps.
RBSTRINGS_TARGET_AVX2 inline size_t StoreKept(__m256i x, uint32_t keep, unsigned char *out) {
    if (keep == ~0u) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), x);
        return 32;
    }
    const __m128i halves[2] = {_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)};
    size_t k = 0;
    for (int g = 0; g < 4; ++g) {
        const unsigned lanes = keep >> (8 * g) & 0xFF;
        // The odd eights of a half take their bytes from its second eight.
        const __m128i shuffle = _mm_add_epi8(Load64(&kCompactLanes.shuffle[lanes]), _mm_set1_epi8((g & 1) != 0 ? 8 : 0));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k), _mm_shuffle_epi8(halves[g >> 1], shuffle));
        k += kCompactLanes.count[lanes];
    }
    return k;
}

struct Avx2Blocks {
    // Whole blocks while 32 bytes are left to read and their output fits in the room; only
    // without a replacement or with one of a byte, where a block writes at most 32 bytes.
    // A block whose brackets alternate from level 0 or 1 ('<' then '>', as in most mark-up)
    // is classified at once: the parity of the brackets up to each byte tells a tag from
    // text. Any other block, with nesting or a '>' that closes nothing, walks its brackets.
    RBSTRINGS_TARGET_AVX2 static void Blocks(const unsigned char *text, size_t n, const unsigned char *replacement,
                                             int32_t replacementLength, TagScan *t) {
        if (replacementLength > 1) return;
        const bool replace = replacementLength == 1;
        const __m256i with = _mm256_set1_epi8(static_cast<char>(replace ? replacement[0] : 0));
        size_t i = t->i;
        int64_t used = t->used, level = t->level;
        unsigned char *const base = t->base;
        const int64_t lastStart = t->end - 32;
        unsigned textBlocks = 0;  // blocks of text in a row just before
        while (i + 32 <= n && used <= lastStart) {
            const __m256i x = Avx2Scan::Load(text + i);
            const uint32_t lt = Avx2Scan::Opens(x);
            i += 32;
            if (lt == 0 && level == 0) {
                // Text throughout: a '>' here closes nothing.
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(base + used), x);
                used += 32;
                // After two such blocks in a row the text likely runs on: four blocks at
                // a time, with one test of all four, until one of them holds a '<'. (Tried
                // from the first block, the test costs mark-up more than it saves.)
                if (++textBlocks < 2) continue;
                while (i + 128 <= n && used + 96 <= lastStart) {
                    const __m256i v0 = Avx2Scan::Load(text + i), v1 = Avx2Scan::Load(text + i + 32);
                    const __m256i v2 = Avx2Scan::Load(text + i + 64), v3 = Avx2Scan::Load(text + i + 96);
                    const __m256i open = _mm256_set1_epi8('<');
                    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v0, open), _mm256_cmpeq_epi8(v1, open)),
                                                        _mm256_or_si256(_mm256_cmpeq_epi8(v2, open), _mm256_cmpeq_epi8(v3, open)));
                    if (_mm256_movemask_epi8(any) != 0) break;
                    unsigned char *out = base + used;
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v0);
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), v1);
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 64), v2);
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 96), v3);
                    i += 128;
                    used += 128;
                }
                continue;
            }
            textBlocks = 0;
            const uint32_t b = Avx2Scan::Brackets(x);
            uint32_t inText;
            const uint32_t state = level == 0 ? 0u : ~0u;
            const uint32_t tag = PrefixXor(b) ^ state;
            if (level <= 1 && lt == (b & tag)) {
                inText = ~(tag | b);
                level ^= PrefixXor(b) >> 31;
            } else {
                inText = WalkBrackets(lt, b & ~lt, &level);
            }
            if (replace) {
                used += static_cast<int64_t>(StoreKept(_mm256_blendv_epi8(with, x, BitsToBytes(inText)), inText | ~b, base + used));
            } else if (inText != 0) {
                used += static_cast<int64_t>(StoreKept(x, inText, base + used));
            }
        }
        t->i = i;
        t->used = used;
        t->level = level;
    }
};

RBSTRINGS_TARGET_AVX2 void StripTagsAvx2(const unsigned char *text, int32_t length, const unsigned char *replacement,
                                         int32_t replacementLength, ByteBuffer *buffer) {
    StripTagsBy<Avx2Scan, Avx2Blocks>(text, length, replacement, replacementLength, buffer);
}

RBSTRINGS_TARGET_AVX2 size_t StripTagsAvx2Into(const unsigned char *text, int32_t length, const unsigned char *replacement,
                                              int32_t replacementLength, unsigned char *out) {
    return StripTagsInto<Avx2Scan, Avx2Blocks>(text, length, replacement, replacementLength, out);
}

}  // namespace

RBSTRINGS_SSE2_END

const TagStripKernels kStripAvx2 = {StripTagsAvx2, StripTagsAvx2Into};

#endif
