// The SSE2 form of the occurrence count: sixteen positions a step, the matches of a
// byte or of a find with no border added up in byte lanes, 255 steps at most before the
// lanes are summed.
#include "bytes/count_forms.h"

#if defined(RBSTRINGS_X86)
namespace {

RBSTRINGS_SSE2_BEGIN

size_t Sse2CountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(f[0])), last = _mm_set1_epi8(static_cast<char>(f[lf - 1]));
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + 16 <= n; i += 16) {
        const __m128i m = _mm_and_si128(_mm_cmpeq_epi8(Load128(p + i), first), _mm_cmpeq_epi8(Load128(p + i + lf - 1), last));
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(m));
        if (mask != 0) count += Candidates(mask, p, i, f, lf, next, 1);
    }
    return count + QuickCountShortFrom(p, n, f, lf, i, next);
}

size_t Sse2CountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    __m128i needle[kShortFind];
    for (size_t k = 0; k < lf; ++k) needle[k] = _mm_set1_epi8(static_cast<char>(f[k]));
    size_t count = 0, i = 0;
    while (i + lf - 1 + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int r = 0; r < 255 && i + lf - 1 + 16 <= n; ++r, i += 16) {
            __m128i m = _mm_cmpeq_epi8(Load128(p + i), needle[0]);
            for (size_t k = 1; k < lf; ++k) m = _mm_and_si128(m, _mm_cmpeq_epi8(Load128(p + i + k), needle[k]));
            lanes = _mm_sub_epi8(lanes, m);
        }
        count += SumLanes(lanes);
    }
    return count + QuickCountAllFrom(p, n, f, lf, i);
}

RBSTRINGS_SSE2_END

}  // namespace

const CountKernels kCountSse2 = {Sse2CountByte, Sse2CountShort, Sse2CountAll};

#endif
