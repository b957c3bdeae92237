// The AVX2 form of the byte comparison, for 32-bit x86 only: 128 bytes a step, the block
// that differs and the last bytes handed to memcmp for the sign. The C library's 32-bit
// memcmp took 5-16 % longer than this loop from 2 MiB on and as long below, so the record
// takes the loop from 2 MiB. On x86-64 the library's own AVX2 memcmp is as fast at every
// size, and the record names the word form.
#include "bytes/compare_scan.h"

#if defined(__i386__)
#include <cstring>

#include "frame/x86.h"

namespace {

RBSTRINGS_SSE2_BEGIN

RBSTRINGS_TARGET_AVX2 inline __m256i Same(const unsigned char *a, const unsigned char *b) {
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b)));
}

RBSTRINGS_TARGET_AVX2 int Avx2Compare(const void *x, const void *y, size_t n) {
    const auto *a = static_cast<const unsigned char *>(x);
    const auto *b = static_cast<const unsigned char *>(y);
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i same = _mm256_and_si256(_mm256_and_si256(Same(a + i, b + i), Same(a + i + 32, b + i + 32)),
                                              _mm256_and_si256(Same(a + i + 64, b + i + 64), Same(a + i + 96, b + i + 96)));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(same)) != 0xFFFFFFFFu) return memcmp(a + i, b + i, 128);
    }
    return memcmp(a + i, b + i, n - i);
}

RBSTRINGS_SSE2_END

}  // namespace

const CompareKernels kCompareAvx2 = {Avx2Compare, size_t{2} << 20};

#endif
