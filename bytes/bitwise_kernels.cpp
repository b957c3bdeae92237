// The fast forms of the bitwise combination, and the laying out of a short b as a period.
// A form's last partial vector is computed again over the one before it, from the same
// bytes, so nothing past a, b or out is touched; runs shorter than a vector go through
// the plain loop.
#include "bytes/bitwise_kernels.h"

#include <cstring>

#include "frame/word.h"
#include "frame/x86.h"

namespace {

template <int op, typename T>
inline T Apply(T x, T y) {
    if (op == 0) return x & y;
    if (op == 1) return x | y;
    return x ^ y;
}

template <int op>
void WordCombine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    if (n < 8) return kBitwisePlain.combine[op](out, a, b, n);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) StoreWord(out + i, Apply<op>(LoadWord(a + i), LoadWord(b + i)));
    if (i != n) StoreWord(out + n - 8, Apply<op>(LoadWord(a + n - 8), LoadWord(b + n - 8)));
}


#if defined(RBSTRINGS_X86)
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
void Sse2Combine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    if (n < 16) return kBitwisePlain.combine[op](out, a, b, n);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) One128<op>(out + i, a + i, b + i);
    if (i != n) One128<op>(out + n - 16, a + n - 16, b + n - 16);
}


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
#endif

// The period is a whole number of b's, and for a b of up to 64 bytes also a whole number
// of 32-byte vectors, so every run but the last is whole vectors; 2048 bytes hold it.
constexpr size_t kPeriodRoom = 2048;

size_t Gcd(size_t x, size_t y) {
    while (y != 0) {
        const size_t t = x % y;
        x = y;
        y = t;
    }
    return x;
}

size_t PeriodLength(size_t lb) {
    if (lb <= 64) {
        size_t period = lb / Gcd(lb, 32) * 32;  // lb and 32 both divide it
        while (period < 512) period *= 2;
        return period;
    }
    return (1024 + lb - 1) / lb * lb;  // below 2048 for lb below 1024
}

}  // namespace

const BitwiseKernels kBitwiseWord = {{WordCombine<0>, WordCombine<1>, WordCombine<2>}};
#if defined(RBSTRINGS_X86)
const BitwiseKernels kBitwiseSse2 = {{Sse2Combine<0>, Sse2Combine<1>, Sse2Combine<2>}};
const BitwiseKernels kBitwiseAvx2 = {{Avx2Combine<0>, Avx2Combine<1>, Avx2Combine<2>}};
#endif

const BitwiseKernels &BitwiseKernelsFor(Isa isa) { return *KernelsFor(isa).bitwise; }

void CombineRepeated(const BitwiseKernels &k, int op, unsigned char *out, const unsigned char *a, size_t n,
                     const unsigned char *b, size_t lb) {
    const auto combine = k.combine[op];
    if (lb >= n) return combine(out, a, b, n);
    unsigned char room[kPeriodRoom];
    const unsigned char *period = b;
    size_t length = lb;
    if (lb < 1024) {
        // Only as much of the period as a needs, so that a short a pays for its own bytes
        // alone: a few bytes one by one, more by copies that each double what is laid out.
        length = PeriodLength(lb);
        const size_t laid = n < length ? n : length;
        size_t have = lb;
        if (lb <= 16) {
            have = laid <= 16 ? laid : 16 / lb * lb;
            for (size_t at = 0, j = 0; at < have; ++at) {
                room[at] = b[j];
                if (++j == lb) j = 0;
            }
        } else {
            memcpy(room, b, lb);
        }
        for (; have < laid; have *= 2) memcpy(room + have, room, laid - have < have ? laid - have : have);
        period = room;
    }
    for (size_t i = 0; i < n; i += length) combine(out + i, a + i, period, n - i < length ? n - i : length);
}
