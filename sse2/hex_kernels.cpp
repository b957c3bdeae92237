// The SSE2 form of hex encoding and decoding: sixteen bytes a vector, a digit worked out
// from its nibble by arithmetic, as SSE2 has no byte shuffle to look it up.
#include "hex/hex_kernels.h"

#if defined(RBSTRINGS_X86)
#include "hex/hex_forms.h"

RBSTRINGS_SSE2_BEGIN

namespace {

// '0' + v for v below 10, 'A' + v - 10 above.
inline __m128i Digits128(__m128i v) {
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')), letters);
}

void Sse2Encode(char *out, const unsigned char *p, size_t n) {
    const __m128i low = _mm_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = Load128(p + i);
        const __m128i hi = Digits128(_mm_and_si128(_mm_srli_epi16(x, 4), low));
        const __m128i lo = Digits128(_mm_and_si128(x, low));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi8(hi, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i + 16), _mm_unpackhi_epi8(hi, lo));
    }
    if (i < n) kHexPlain.encode(out + 2 * i, p + i, n - i);
}

void Sse2Decode(unsigned char *out, const unsigned char *p, size_t m) {
    size_t k = 0;
    for (; k + 16 <= m; k += 16) HexDecode16(out + k, p + 2 * k);
    if (m - k >= 8) {
        HexDecode8(out + k, p + 2 * k);
        k += 8;
    }
    if (k < m) kHexPlain.decode(out + k, p + 2 * k, m - k);
}

}  // namespace

RBSTRINGS_SSE2_END

const HexKernels kHexSse2 = {Sse2Encode, Sse2Decode, HexLinesPlain, HexKernels::Blocks::Copies, nullptr};

#endif
