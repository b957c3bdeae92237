// The AVX2 form of the byte-range scans and the printable filter: 32 bytes a compare,
// and from kStreamFrom output bytes on the filter writes with streaming stores. Inputs
// shorter than a vector take the SSE2 form.
#include "bytes/ascii_forms.h"

#if defined(RBSTRINGS_X86)
#include <cstdint>

namespace {

// Each test yields a vector whose lanes have their top bit set where a byte is out of range. The
// range tests gather those bits with a movemask, and the filter uses the same vector as its blend
// selector.
RBSTRINGS_SSE2_BEGIN

template <int mode>
RBSTRINGS_TARGET_AVX2 inline __m256i Outside256(__m256i x) {
    // The byte itself serves as the mark, as movemask and blendv read only a lane's top bit.
    if (mode == 0) return x;
    // Signed, so 0x80 to 0xFF count as negative and are marked along with 0x00 to 0x1F.
    if (mode == 1) return _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x);
    // Flipping the top bit makes the signed compare act unsigned: 0x1F becomes 0x9F, below 0xA0,
    // and is marked; 0x20 becomes 0xA0 and passes.
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xA0)),
                             _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80))));
}

template <int mode>
RBSTRINGS_TARGET_AVX2 bool Avx2InRange(const unsigned char *p, size_t n) {
    if (n < 32) return Sse2InRange<mode>(p, n);
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const __m256i bad =
            _mm256_or_si256(_mm256_or_si256(Outside256<mode>(Load256(p + i)), Outside256<mode>(Load256(p + i + 32))),
                            _mm256_or_si256(Outside256<mode>(Load256(p + i + 64)), Outside256<mode>(Load256(p + i + 96))));
        if (_mm256_movemask_epi8(bad) != 0) return false;
    }
    for (; i + 32 <= n; i += 32) {
        if (_mm256_movemask_epi8(Outside256<mode>(Load256(p + i))) != 0) return false;
    }
    // The last vector overlaps bytes already tested; n >= 32 keeps it from starting before p.
    return i == n || _mm256_movemask_epi8(Outside256<mode>(Load256(p + n - 32))) == 0;
}

RBSTRINGS_TARGET_AVX2 void Avx2Replace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    if (n < 32) return Sse2Replace(out, p, n, replacement);
    const __m256i r = _mm256_set1_epi8(static_cast<char>(replacement));
    size_t i = 0;
    if (n >= kStreamFrom) {
        // The bytes before the output's first 32-byte boundary go as one unaligned vector.
        const __m256i x = Load256(p);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_blendv_epi8(x, r, Outside256<1>(x)));
        // With out 5 past a boundary, i is 27, so bytes 27 to 31 are written twice, with the same
        // values.
        i = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        for (; i + 32 <= n; i += 32) {
            const __m256i y = Load256(p + i);
            _mm256_stream_si256(reinterpret_cast<__m256i *>(out + i), _mm256_blendv_epi8(y, r, Outside256<1>(y)));
        }
        // Streaming stores are weakly ordered; the fence makes them visible before any later
        // store.
        _mm_sfence();
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i x = Load256(p + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_blendv_epi8(x, r, Outside256<1>(x)));
    }
    if (i != n) {
        const __m256i x = Load256(p + n - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + n - 32), _mm256_blendv_epi8(x, r, Outside256<1>(x)));
    }
}

RBSTRINGS_SSE2_END

}  // namespace

const AsciiKernels kAsciiAvx2 = {{Avx2InRange<0>, Avx2InRange<1>, Avx2InRange<2>}, Avx2Replace};

#endif
