// The AVX2 form of the occurrence count: 32 positions a step, and 64 bytes a step for a
// single byte, whose last bytes go through the SSE2 count.
#include "bytes/count_forms.h"

#if defined(RBSTRINGS_X86)
#include <cstdint>

namespace {

RBSTRINGS_SSE2_BEGIN

RBSTRINGS_TARGET_AVX2 inline size_t SumLanes(__m256i lanes) {
    // The sum of differences against zero adds each group of eight bytes into a 64-bit part, so
    // byte counters as high as 255 add up without wrapping.
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    alignas(32) uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(parts), sums);
    return static_cast<size_t>(parts[0] + parts[1] + parts[2] + parts[3]);
}

// A match compares to 0xFF, which is -1, so subtracting the comparison adds one to that lane's
// counter.
RBSTRINGS_TARGET_AVX2 size_t Avx2CountByte(const unsigned char *p, size_t n, unsigned char c) {
    const __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
    size_t count = 0, i = 0;
    while (i + 64 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        // Each round can add two to a lane: 127 rounds reach at most 254, while 128 could reach
        // 256 and wrap to 0.
        for (int k = 0; k < 127 && i + 64 <= n; ++k, i += 64) {
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(Load256(p + i), needle));
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(Load256(p + i + 32), needle));
        }
        count += SumLanes(lanes);
    }
    return count + Sse2CountByte(p + i, n - i, c);
}

// Needs lf of at least 1. The mask marks positions where the first and last bytes of f both match;
// the bytes between are not compared here. next carries over from block to block and into the
// tail.
RBSTRINGS_TARGET_AVX2 size_t Avx2CountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(f[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(f[lf - 1]));
    size_t count = 0, next = 0, i = 0;
    // The load at lf - 1 reaches furthest: with lf 4 and n 35, block 0 reads up to byte 34, the
    // last one.
    for (; i + lf - 1 + 32 <= n; i += 32) {
        const __m256i m =
            _mm256_and_si256(_mm256_cmpeq_epi8(Load256(p + i), first), _mm256_cmpeq_epi8(Load256(p + i + lf - 1), last));
        const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(m));
        if (mask != 0) count += Candidates(mask, p, i, f, lf, next, 1);
    }
    return count + QuickCountShortFrom(p, n, f, lf, i, next);
}

// Tests every position on its own, so overlapping matches each count: "aa" in "aaaa" gives 3. lf
// must be from 1 to kShortFind, the size of needle.
RBSTRINGS_TARGET_AVX2 size_t Avx2CountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    __m256i needle[kShortFind];
    for (size_t k = 0; k < lf; ++k) needle[k] = _mm256_set1_epi8(static_cast<char>(f[k]));
    size_t count = 0, i = 0;
    while (i + lf - 1 + 32 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        // Here a round adds at most one to a lane, so 255 rounds fit before the counters must be
        // summed.
        for (int r = 0; r < 255 && i + lf - 1 + 32 <= n; ++r, i += 32) {
            __m256i m = _mm256_cmpeq_epi8(Load256(p + i), needle[0]);
            for (size_t k = 1; k < lf; ++k) m = _mm256_and_si256(m, _mm256_cmpeq_epi8(Load256(p + i + k), needle[k]));
            lanes = _mm256_sub_epi8(lanes, m);
        }
        count += SumLanes(lanes);
    }
    return count + QuickCountAllFrom(p, n, f, lf, i);
}

RBSTRINGS_SSE2_END

}  // namespace

const CountKernels kCountAvx2 = {Avx2CountByte, Avx2CountShort, Avx2CountAll};

#endif
