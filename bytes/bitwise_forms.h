// The SSE2 combination, which the AVX2 form also takes for runs shorter than its vector.
// In an unnamed namespace and an SSE2 region, so each file that includes it builds its
// own copy for SSE2 and none reaches code for the baseline.
#pragma once

#include "bytes/bitwise_kernels.h"

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

namespace {

RBSTRINGS_SSE2_BEGIN

template <int op>
inline __m128i Apply128(__m128i x, __m128i y) {
    if (op == 0) return _mm_and_si128(x, y);
    if (op == 1) return _mm_or_si128(x, y);
    return _mm_xor_si128(x, y);
}

template <int op>
inline void One128(unsigned char *out, const unsigned char *a, const unsigned char *b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), Apply128<op>(x, y));
}

template <int op>
inline void Sse2Combine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    if (n < 16) return kBitwisePlain.combine[op](out, a, b, n);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) One128<op>(out + i, a + i, b + i);
    if (i != n) One128<op>(out + n - 16, a + n - 16, b + n - 16);
}

RBSTRINGS_SSE2_END

}  // namespace

#endif
