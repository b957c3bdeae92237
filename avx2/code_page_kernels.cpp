// The AVX2 form of the code-table loops: thirty-two bytes, or sixteen units, a vector.
// Unlike SSE2, AVX2 has byte shuffles, so the units of 0x80-0x9F are looked up in lanes
// and the kept bytes are packed by a shuffle; it streams large outputs past the cache.
// What is left after its whole vectors goes through the SSE2 form.
#include "charsets/code_page_forms.h"

#if defined(RBSTRINGS_X86)
#include "frame/compact_lanes.h"
#include "frame/x86.h"

RBSTRINGS_SSE2_BEGIN

namespace {

// 16 bytes of a table in both halves, as the shuffles look up within each half.
RBSTRINGS_TARGET_AVX2 inline __m256i Both256(const uint8_t *sixteen) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sixteen));
    return _mm256_broadcastsi128_si256(t);
}

struct C1Tables {
    __m256i low0, low1, high0, high1;  // the units of 0x80-0x8F and 0x90-0x9F, split in bytes
};

// The 64 bytes of the units of the 32 bytes at p, in order, as two vectors: bytes of
// 0x80-0x9F take their units from the tables, the others their own value.
struct Units64 {
    __m256i first, second;
};

RBSTRINGS_TARGET_AVX2 inline Units64 Avx2Units(__m256i v, bool c1Identity, const C1Tables &t) {
    __m256i low = v, high = _mm256_setzero_si256();
    if (!c1Identity) {
        const __m256i c1 = _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))),
                                             _mm256_set1_epi8(static_cast<char>(0x80)));
        if (!_mm256_testz_si256(c1, c1)) {
            const __m256i index = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
            const __m256i upper = _mm256_slli_epi16(v, 3);  // bit 4 (0x90-0x9F) to the top, which blends look at
            const __m256i lowC1 = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.low0, index), _mm256_shuffle_epi8(t.low1, index), upper);
            const __m256i highC1 =
                _mm256_blendv_epi8(_mm256_shuffle_epi8(t.high0, index), _mm256_shuffle_epi8(t.high1, index), upper);
            low = _mm256_blendv_epi8(v, lowC1, c1);
            high = _mm256_and_si256(highC1, c1);
        }
    }
    // Interleaving works within each 128-bit half; the halves are put in order after.
    const __m256i a = _mm256_unpacklo_epi8(low, high), b = _mm256_unpackhi_epi8(low, high);
    return {_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31)};
}

// The units of the 16 bytes at p, written at out, as Avx2Units gives them with half the
// width: for what is left after the whole 32-byte blocks, and for short texts, where the
// SSE2 form's fix-ups one byte at a time cost more than the lookups.
RBSTRINGS_TARGET_AVX2 inline void Avx2Units16(const unsigned char *p, const CodePage &page, char *out) {
    const __m128i v = Load128(p);
    __m128i low = v, high = _mm_setzero_si128();
    if (!page.c1Identity) {
        const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                                          _mm_set1_epi8(static_cast<char>(0x80)));
        if (!_mm_testz_si128(c1, c1)) {
            const __m128i index = _mm_and_si128(v, _mm_set1_epi8(0x0F));
            const __m128i upper = _mm_slli_epi16(v, 3);
            const __m128i lowC1 = _mm_blendv_epi8(_mm_shuffle_epi8(Load128(page.c1Low), index),
                                                  _mm_shuffle_epi8(Load128(page.c1Low + 16), index), upper);
            const __m128i highC1 = _mm_blendv_epi8(_mm_shuffle_epi8(Load128(page.c1High), index),
                                                   _mm_shuffle_epi8(Load128(page.c1High + 16), index), upper);
            low = _mm_blendv_epi8(v, lowC1, c1);
            high = _mm_and_si128(highC1, c1);
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(low, high));
}

// The whole 32-byte blocks of the n bytes at bytes, after a head that aligns streaming
// stores; gives where they end, less than 32 bytes before n.
RBSTRINGS_TARGET_AVX2 size_t Avx2Blocks(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    const C1Tables t = {Both256(page.c1Low), Both256(page.c1Low + 16), Both256(page.c1High), Both256(page.c1High + 16)};
    const bool same = page.c1Identity;
    size_t i = 0;
    if (2 * n >= kStreamFrom) {
        // Streaming stores need an aligned output: the units before the first boundary go
        // through the plain loop (an odd address leaves the ordinary stores).
        const size_t head = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        if (head % 2 == 0) {
            i = head / 2;
            PlainDecode(bytes, i, page, out);
            for (; n - i >= 32; i += 32) {
                const Units64 u = Avx2Units(Load256(bytes + i), same, t);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i), u.first);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), u.second);
            }
            _mm_sfence();
        }
    }
    for (; n - i >= 32; i += 32) {
        const Units64 u = Avx2Units(Load256(bytes + i), same, t);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i), u.first);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), u.second);
    }
    return i;
}

RBSTRINGS_TARGET_AVX2 void Avx2Decode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    size_t i = 0;
    if (n >= 32) i = Avx2Blocks(bytes, n, page, out);
    if (n - i >= 16) {
        Avx2Units16(bytes + i, page, out + 2 * i);
        i += 16;
    }
    if (i < n) PlainDecode(bytes + i, n - i, page, out + 2 * i);
}

// Unsigned 16-bit lanes: x <= limit, and first <= x <= first + span (wrapping the
// difference), with the bounds already in every lane.
RBSTRINGS_TARGET_AVX2 inline __m256i AtMost256(__m256i x, __m256i limit) {
    return _mm256_cmpeq_epi16(_mm256_min_epu16(x, limit), x);
}
RBSTRINGS_TARGET_AVX2 inline __m256i Within256(__m256i x, __m256i first, __m256i span) {
    return AtMost256(_mm256_sub_epi16(x, first), span);
}

// Eight bytes, the kept ones of the low eight lanes of b first; how many are kept.
RBSTRINGS_TARGET_AVX2 inline size_t Pack8(char *to, __m128i b, unsigned kept) {
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kCompactLanes.shuffle[kept]));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_shuffle_epi8(b, order));
    return kCompactLanes.count[kept];
}

// One bit a lane of sixteen 16-bit lanes.
RBSTRINGS_TARGET_AVX2 inline unsigned Lanes256(__m256i m) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
}

RBSTRINGS_TARGET_AVX2 inline __m256i Repeat16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }

RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) size_t Avx2EncodeVectors(const unsigned char *units, size_t count,
                                                                           const CodePage &page, char *out) {
    // The bounds are read once: stores through out could alias page for all the compiler knows.
    const bool same = page.c1Identity;
    const __m256i ascii = Repeat16(0x7F), latin1 = Repeat16(0xFF);
    const __m256i upperFirst = Repeat16(0xA0), upperSpan = Repeat16(0xFF - 0xA0);
    const __m256i first = Repeat16(page.specialFirst), span = Repeat16(page.specialLast - page.specialFirst);
    const __m256i first2 = Repeat16(page.specialFirst2), span2 = Repeat16(page.specialLast2 - page.specialFirst2);
    size_t p = 0, i = 0;
    for (; count - i >= 16; i += 16) {
        const __m256i v = Load256(units + 2 * i);
        __m128i narrow = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        // One test for blocks whose every unit is its own byte, ASCII or not: in Western
        // European text a test for ASCII first would go either way block by block, and
        // each wrong guess costs more than the block.
        unsigned kept;
        if (same) {
            kept = Lanes256(AtMost256(v, latin1));
        } else {
            kept = Lanes256(_mm256_or_si256(AtMost256(v, ascii), Within256(v, upperFirst, upperSpan)));
            const __m256i special = _mm256_or_si256(Within256(v, first, span), Within256(v, first2, span2));
            if (!_mm256_testz_si256(special, special)) {
                // Rare in text, even in text that has them: the lanes go through memory.
                alignas(16) unsigned char lanes[16];
                _mm_store_si128(reinterpret_cast<__m128i *>(lanes), narrow);
                kept = LookUpSpecials(units + 2 * i, Lanes256(special), page, lanes, kept);
                narrow = _mm_load_si128(reinterpret_cast<const __m128i *>(lanes));
            }
        }
        if (kept == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p), narrow);
            p += 16;
            continue;
        }
        p += Pack8(out + p, narrow, kept & 0xFF);
        p += Pack8(out + p, _mm_unpackhi_epi64(narrow, narrow), kept >> 8);
    }
    if (count - i >= 8) return p + CodePageEncodeSse2(units + 2 * i, count - i, page, out + p);
    return p + PlainEncode(units + 2 * i, count - i, page, out + p);
}

// Fewer units than an SSE2 vector go through the plain loop here, before the vector
// loop's set-up.
RBSTRINGS_TARGET_AVX2 size_t Avx2Encode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    if (count >= 8) return Avx2EncodeVectors(units, count, page, out);
    return PlainEncode(units, count, page, out);
}

}  // namespace

RBSTRINGS_SSE2_END

const CodePageKernels kCodePageAvx2 = {Avx2Decode, Avx2Encode};

#endif
