// The SSE2 form of the HTML readiness scan: sixteen bytes a vector, four vectors before
// each test. The AVX2 form hands inputs shorter than its vector to it.
#include "html/ready_scan.h"

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

RBSTRINGS_SSE2_BEGIN

namespace {

// A lane with its high bit set for every marked byte.
inline __m128i Marked128(__m128i x) {
    const __m128i q = _mm_cmpeq_epi8(x, _mm_set1_epi8(0x22));
    const __m128i amp = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27));
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E));
    return _mm_or_si128(_mm_or_si128(q, amp), _mm_or_si128(angle, x));
}

}  // namespace

bool HtmlReadySse2(const unsigned char *p, size_t n) {
    if (n < 16) return kHtmlReadyPlain.ready(p, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i m = _mm_or_si128(_mm_or_si128(Marked128(Load128(p + i)), Marked128(Load128(p + i + 16))),
                                       _mm_or_si128(Marked128(Load128(p + i + 32)), Marked128(Load128(p + i + 48))));
        if (_mm_movemask_epi8(m) != 0) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(Marked128(Load128(p + i))) != 0) return false;
    }
    return i == n || _mm_movemask_epi8(Marked128(Load128(p + n - 16))) == 0;
}

RBSTRINGS_SSE2_END

const HtmlReadyKernels kHtmlReadySse2 = {HtmlReadySse2};

#endif
