// The steps the x86 forms of hex decoding share: the SSE2 loop is made of them, and the
// AVX2 one takes what is left after its whole vectors through them without a call.
#pragma once

#include "frame/x86.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

namespace {

// Eight bytes from sixteen values: in each 16-bit lane the first character is the low
// byte, as x86 lays lanes out.
inline __m128i HexPairs128(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(v, 8));
}

// The sixteen bytes of the 32 characters at p.
inline void HexDecode16(unsigned char *out, const unsigned char *p) {
    const __m128i a = HexPairs128(HexDigitValues(Load128(p)));
    const __m128i b = HexPairs128(HexDigitValues(Load128(p + 16)));
    Store128(out, _mm_packus_epi16(a, b));
}

// The eight bytes of the 16 characters at p: a short text is often just that long.
inline void HexDecode8(unsigned char *out, const unsigned char *p) {
    const __m128i a = HexPairs128(HexDigitValues(Load128(p)));
    StoreLow64(out, _mm_packus_epi16(a, a));
}

}  // namespace

RBSTRINGS_SSE2_END
#endif
