// The AVX2 form of the HTML readiness scan: thirty-two bytes a vector, four vectors
// before each test; shorter inputs go through the SSE2 form.
#include "html/ready_scan.h"

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

// Tells whether a text is free of quotes, apostrophes, ampersands, angle brackets and bytes from
// 0x80 up, stopping at the first group of vectors that holds one.
RBSTRINGS_SSE2_BEGIN

namespace {

RBSTRINGS_TARGET_AVX2 inline __m256i Marked256(__m256i x) {
    const __m256i q = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x22));
    // Setting bit 0 turns 0x26 ('&') into 0x27 (the apostrophe), so one compare finds both.
    const __m256i amp = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x01)), _mm256_set1_epi8(0x27));
    const __m256i angle = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x02)), _mm256_set1_epi8(0x3E));
    // x itself marks bytes from 0x80 up; only top bits count, as movemask ignores the rest.
    return _mm256_or_si256(_mm256_or_si256(q, amp), _mm256_or_si256(angle, x));
}

RBSTRINGS_TARGET_AVX2 bool Avx2Ready(const unsigned char *p, size_t n) {
    if (n < 16) return kHtmlReadyPlain.ready(p, n);
    if (n < 32) return HtmlReadySse2(p, n);
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i m = _mm256_or_si256(_mm256_or_si256(Marked256(Load256(p + i)), Marked256(Load256(p + i + 32))),
                                          _mm256_or_si256(Marked256(Load256(p + i + 64)), Marked256(Load256(p + i + 96))));
        if (_mm256_movemask_epi8(m) != 0) return false;
    }
    for (; i + 32 <= n; i += 32) {
        if (_mm256_movemask_epi8(Marked256(Load256(p + i))) != 0) return false;
    }
    // The last load overlaps bytes already tested: for n = 100 it rereads 68 to 95. It needs n >=
    // 32.
    return i == n || _mm256_movemask_epi8(Marked256(Load256(p + n - 32))) == 0;
}

}  // namespace

RBSTRINGS_SSE2_END

const HtmlReadyKernels kHtmlReadyAvx2 = {Avx2Ready};

#endif
