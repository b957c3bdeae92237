// The fast forms of the HTML readiness scan. The five marked bytes pair up so that three
// equality tests find them: 0x26 and 0x27 are one value with the low bit set, 0x3C and
// 0x3E one value with bit 1 set, and 0x22 stands alone; bytes of 0x80 and above are the
// ones with the high bit. As in the ASCII scans, whole blocks are looked at before the
// answer is taken, the last partial vector overlaps the one before, and inputs shorter
// than a vector go through the plain loop.
#include "html/ready_scan.h"

#include "frame/word.h"
#include "frame/x86.h"

namespace {

// Not zero when some byte of w is '"', '&', ''', '<', '>' or 0x80 and above: w | 1 takes
// '&' to ''', w | 2 takes '<' to '>'.
inline Word WordMarked(Word w) {
    return SomeZeroByte(w ^ RepeatByte<Word>(0x22)) | SomeZeroByte((w | RepeatByte<Word>(0x01)) ^ RepeatByte<Word>(0x27)) |
           SomeZeroByte((w | RepeatByte<Word>(0x02)) ^ RepeatByte<Word>(0x3E)) | HighBytes(w);
}

bool WordReady(const unsigned char *p, size_t n) {
    constexpr size_t k = kWordBytes;
    if (n < k) return kHtmlReadyPlain.ready(p, n);
    size_t i = 0;
    for (; i + 4 * k <= n; i += 4 * k) {
        if ((WordMarked(LoadBytes<Word>(p + i)) | WordMarked(LoadBytes<Word>(p + i + k)) |
             WordMarked(LoadBytes<Word>(p + i + 2 * k)) | WordMarked(LoadBytes<Word>(p + i + 3 * k))) != 0) {
            return false;
        }
    }
    for (; i + k <= n; i += k) {
        if (WordMarked(LoadBytes<Word>(p + i)) != 0) return false;
    }
    return i == n || WordMarked(LoadBytes<Word>(p + n - k)) == 0;
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

// A lane with its high bit set for every marked byte.
inline __m128i Marked128(__m128i x) {
    const __m128i q = _mm_cmpeq_epi8(x, _mm_set1_epi8(0x22));
    const __m128i amp = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27));
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E));
    return _mm_or_si128(_mm_or_si128(q, amp), _mm_or_si128(angle, x));
}

bool Sse2Ready(const unsigned char *p, size_t n) {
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


RBSTRINGS_TARGET_AVX2 inline __m256i Marked256(__m256i x) {
    const __m256i q = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x22));
    const __m256i amp = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x01)), _mm256_set1_epi8(0x27));
    const __m256i angle = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x02)), _mm256_set1_epi8(0x3E));
    return _mm256_or_si256(_mm256_or_si256(q, amp), _mm256_or_si256(angle, x));
}

RBSTRINGS_TARGET_AVX2 bool Avx2Ready(const unsigned char *p, size_t n) {
    if (n < 32) return Sse2Ready(p, n);
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i m = _mm256_or_si256(_mm256_or_si256(Marked256(Load256(p + i)), Marked256(Load256(p + i + 32))),
                                          _mm256_or_si256(Marked256(Load256(p + i + 64)), Marked256(Load256(p + i + 96))));
        if (_mm256_movemask_epi8(m) != 0) return false;
    }
    for (; i + 32 <= n; i += 32) {
        if (_mm256_movemask_epi8(Marked256(Load256(p + i))) != 0) return false;
    }
    return i == n || _mm256_movemask_epi8(Marked256(Load256(p + n - 32))) == 0;
}


RBSTRINGS_SSE2_END
#endif

}  // namespace

const HtmlReadyKernels kHtmlReadyWord = {WordReady};
#if defined(RBSTRINGS_X86)
const HtmlReadyKernels kHtmlReadySse2 = {Sse2Ready};
const HtmlReadyKernels kHtmlReadyAvx2 = {Avx2Ready};
#endif

const HtmlReadyKernels &HtmlReadyKernelsFor(Isa isa) { return *KernelsFor(isa).htmlReady; }
