// The SSE2 scan and filter, which the AVX2 forms also take for inputs shorter than
// their vector. In an unnamed namespace and an SSE2 region, so each file that includes
// it builds its own copy for SSE2 and none reaches code for the baseline.
#pragma once

#include "bytes/ascii_scan.h"

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

namespace {

RBSTRINGS_SSE2_BEGIN

// A byte outside the range is a lane with its high bit set. Mode 1 is one signed comparison: 0x20 to 0x7F are exactly the bytes that are 0x20 or
// more as signed values. Mode 2 flips the high bit first, which turns the unsigned test
// "below 0x20" into a signed one.

template <int mode>
inline __m128i Outside128(__m128i x) {
    if (mode == 0) return x;
    if (mode == 1) return _mm_cmpgt_epi8(_mm_set1_epi8(0x20), x);
    return _mm_cmplt_epi8(_mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80))),
                          _mm_set1_epi8(static_cast<char>(0xA0)));
}

template <int mode>
inline bool Sse2InRange(const unsigned char *p, size_t n) {
    if (n < 16) return PlainInRange<mode>(p, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i bad = _mm_or_si128(_mm_or_si128(Outside128<mode>(Load128(p + i)), Outside128<mode>(Load128(p + i + 16))),
                                         _mm_or_si128(Outside128<mode>(Load128(p + i + 32)), Outside128<mode>(Load128(p + i + 48))));
        if (_mm_movemask_epi8(bad) != 0) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(Outside128<mode>(Load128(p + i))) != 0) return false;
    }
    return i == n || _mm_movemask_epi8(Outside128<mode>(Load128(p + n - 16))) == 0;
}

inline void Sse2Replace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    if (n < 16) return PlainReplace(out, p, n, replacement);
    const __m128i r = _mm_set1_epi8(static_cast<char>(replacement));
    auto one = [r](unsigned char *o, const unsigned char *q) {
        const __m128i x = Load128(q);
        const __m128i bad = Outside128<1>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_or_si128(_mm_and_si128(bad, r), _mm_andnot_si128(bad, x)));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) one(out + i, p + i);
    if (i != n) one(out + n - 16, p + n - 16);
}

RBSTRINGS_SSE2_END

}  // namespace

#endif
