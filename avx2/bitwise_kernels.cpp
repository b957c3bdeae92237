// The AVX2 form of the bitwise combination: 32 bytes a step, and from kStreamFrom output
// bytes on, streaming stores. Runs shorter than a vector take the SSE2 form.
#include "bytes/bitwise_forms.h"

#if defined(RBSTRINGS_X86)
#include <cstdint>

namespace {

RBSTRINGS_SSE2_BEGIN

template <int op>
RBSTRINGS_TARGET_AVX2 inline void One256(unsigned char *out, const unsigned char *a, const unsigned char *b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b));
    const __m256i r = op == 0 ? _mm256_and_si256(x, y) : op == 1 ? _mm256_or_si256(x, y) : _mm256_xor_si256(x, y);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), r);
}

template <int op>
RBSTRINGS_TARGET_AVX2 void Avx2Combine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    if (n < 32) return Sse2Combine<op>(out, a, b, n);
    size_t i = 0;
    if (n >= kStreamFrom) {
        // The bytes before the output's first 32-byte boundary go as one unaligned vector.
        One256<op>(out, a, b);
        i = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        for (; i + 32 <= n; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
            const __m256i r = op == 0 ? _mm256_and_si256(x, y) : op == 1 ? _mm256_or_si256(x, y) : _mm256_xor_si256(x, y);
            _mm256_stream_si256(reinterpret_cast<__m256i *>(out + i), r);
        }
        _mm_sfence();
    }
    for (; i + 32 <= n; i += 32) One256<op>(out + i, a + i, b + i);
    if (i != n) One256<op>(out + n - 32, a + n - 32, b + n - 32);
}

RBSTRINGS_SSE2_END

}  // namespace

const BitwiseKernels kBitwiseAvx2 = {{Avx2Combine<0>, Avx2Combine<1>, Avx2Combine<2>}};

#endif
