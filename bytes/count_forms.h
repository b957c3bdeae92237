// What the faster forms of the occurrence count share: the walk over a block's
// candidates, and the SSE2 byte count, which the AVX2 form takes for its last bytes. In
// an unnamed namespace, so each file that includes it builds its own copy for its own
// target; the SSE2 part sits in an SSE2 region and none of it reaches code for the
// baseline.
#pragma once

#include <cstring>

#include "bytes/count_scan.h"
#include "frame/word.h"

namespace {

// Walks the candidates of one block: bit j of mask for position i + j. Returns the count
// and moves next past each match.
template <typename Mask>
inline size_t Candidates(Mask mask, const unsigned char *p, size_t i, const unsigned char *f, size_t lf,
                         size_t &next, int width) {
    size_t count = 0;
    while (mask != 0) {
        const size_t j = sizeof(Mask) == 8 ? LowestBit64(mask) : static_cast<size_t>(__builtin_ctz(static_cast<uint32_t>(mask)));
        const size_t at = i + j / static_cast<size_t>(width);
        if (at >= next && memcmp(p + at + 1, f + 1, lf - 2) == 0) {
            ++count;
            next = at + lf;
        }
        mask &= mask - 1;
    }
    return count;
}

}  // namespace

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

namespace {

RBSTRINGS_SSE2_BEGIN

// The sum of the sixteen byte lanes, each a count of matches.
inline size_t SumLanes(__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
}

inline size_t Sse2CountByte(const unsigned char *p, size_t n, unsigned char c) {
    const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    size_t count = 0, i = 0;
    while (i + 16 <= n) {
        // Each lane counts up to 255 matches before the lanes are added up.
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load128(p + i), needle));
        count += SumLanes(lanes);
    }
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

RBSTRINGS_SSE2_END

}  // namespace

#endif
