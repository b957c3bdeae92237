// The loads, stores, 64-bit lane moves and hex digit values the x86 forms share, for both widths of x86.
// Loads and stores are unaligned. 32-bit x86 has no instruction between a 64-bit integer
// and a vector register, so there the 64-bit moves join or split the two halves in
// registers: through memory, a load of two halves just stored apart cannot take its
// bytes from the stores and waits until they reach the cache.
#pragma once

#include "frame/cpu.h"

#if defined(RBSTRINGS_X86)
#include <immintrin.h>

#include <cstdint>

RBSTRINGS_SSE2_BEGIN

inline __m128i Load128(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Store128(unsigned char *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
// The low eight bytes of v, and v's low eight bytes stored at p.
inline uint64_t Low64(__m128i v) {
#if defined(__x86_64__)
    return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
#else
    const auto low = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    const auto high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(v, 32)));
    return uint64_t{high} << 32 | low;
#endif
}
// Eight bytes from p into the low half, the high half zero.
inline __m128i Load64(const void *p) { return _mm_loadl_epi64(static_cast<const __m128i *>(p)); }
inline void StoreLow64(unsigned char *p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v); }
// x in the low eight bytes, the high eight zero.
inline __m128i FromLow64(uint64_t x) {
#if defined(__x86_64__)
    return _mm_cvtsi64_si128(static_cast<long long>(x));
#else
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(static_cast<uint32_t>(x))),
                              _mm_cvtsi32_si128(static_cast<int>(static_cast<uint32_t>(x >> 32))));
#endif
}
// One bit a byte lane: bit k for lane k.
inline uint32_t LaneMask(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }

// Unsigned x <= limit, lane by lane.
inline __m128i AtMost(__m128i x, char limit) { return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(limit)), x); }
// The value of each byte as a hex digit of either case, 0 where it is none; *isHex, when
// asked for, marks the bytes that are digits.
inline __m128i HexDigitValues(__m128i c, __m128i *isHex = nullptr) {
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = AtMost(digit, 9), isLetter = AtMost(letter, 5);
    if (isHex != nullptr) *isHex = _mm_or_si128(isDigit, isLetter);
    return _mm_or_si128(_mm_and_si128(isDigit, digit), _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

RBSTRINGS_TARGET_AVX2 inline __m256i Load256(const unsigned char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
RBSTRINGS_TARGET_AVX2 inline void Store256(unsigned char *p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}
RBSTRINGS_TARGET_AVX2 inline uint32_t LaneMask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
RBSTRINGS_TARGET_AVX2 inline __m256i AtMost(__m256i x, char limit) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(limit)), x);
}
RBSTRINGS_TARGET_AVX2 inline __m256i HexDigitValues(__m256i c, __m256i *isHex = nullptr) {
    const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isDigit = AtMost(digit, 9), isLetter = AtMost(letter, 5);
    if (isHex != nullptr) *isHex = _mm256_or_si256(isDigit, isLetter);
    return _mm256_or_si256(_mm256_and_si256(isDigit, digit),
                           _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}
// The same values through two sixteen-entry shuffles, one for the digits and one for the
// letters: three fewer operations than the comparisons above, for a decoder that wants no
// mark of which bytes are digits. Each byte is moved so that its row of sixteen lands on
// 0x70-0x7F and every other byte past 0x7F, where the shuffle gives 0.
RBSTRINGS_TARGET_AVX2 inline __m256i HexDigitValuesByTable(__m256i c) {
    const __m256i row = _mm256_set1_epi8(0x70);
    const __m256i digits = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                            9, 0, 0, 0, 0, 0, 0);
    const __m256i letters = _mm256_setr_epi8(0, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 12, 13,
                                             14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i digit = _mm256_adds_epu8(_mm256_xor_si256(c, _mm256_set1_epi8(0x30)), row);
    const __m256i letter =
        _mm256_adds_epu8(_mm256_xor_si256(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(0x60)), row);
    return _mm256_or_si256(_mm256_shuffle_epi8(digits, digit), _mm256_shuffle_epi8(letters, letter));
}

RBSTRINGS_SSE2_END

#endif
