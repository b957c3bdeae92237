// The AVX2 form of hex encoding and decoding: thirty-two bytes a vector, each digit
// looked up by a byte shuffle; the lines of the common dump are spread to their places
// by shuffles too, and large outputs are streamed past the cache.
#include "hex/hex_kernels.h"

#if defined(RBSTRINGS_X86)
#include "frame/hex_digits.h"
#include "hex/hex_forms.h"

RBSTRINGS_SSE2_BEGIN

namespace {

// The 64 digits of the 32 bytes at p, in order, as two vectors. Interleaving works
// within each 128-bit half; the halves are put in order after.
struct Digits64 {
    __m256i first, second;
};

RBSTRINGS_TARGET_AVX2 inline Digits64 Avx2Digits(const unsigned char *p) {
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i table = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                                           '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i x = Load256(p);
    const __m256i hi = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low));
    const __m256i lo = _mm256_shuffle_epi8(table, _mm256_and_si256(x, low));
    const __m256i first = _mm256_unpacklo_epi8(hi, lo), second = _mm256_unpackhi_epi8(hi, lo);
    return {_mm256_permute2x128_si256(first, second, 0x20), _mm256_permute2x128_si256(first, second, 0x31)};
}

// The 32 digits of the 16 bytes at p, for what is left after the whole 32-byte vectors.
RBSTRINGS_TARGET_AVX2 inline void Avx2Digits16(char *out, const unsigned char *p) {
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i table = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i x = Load128(p);
    const __m128i hi = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(x, 4), low));
    const __m128i lo = _mm_shuffle_epi8(table, _mm_and_si128(x, low));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(hi, lo));
}

RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) void Avx2EncodeVectors(char *out, const unsigned char *p, size_t n) {
    size_t i = 0;
    if (2 * n >= kStreamFrom) {
        // Streaming stores need an aligned output; the digits before the first boundary
        // go through the plain loop (an odd distance leaves the ordinary stores).
        const size_t head = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        if (head % 2 == 0) {
            i = head / 2;
            kHexPlain.encode(out, p, i);
            for (; i + 32 <= n; i += 32) {
                const Digits64 d = Avx2Digits(p + i);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i), d.first);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), d.second);
            }
            _mm_sfence();
        }
    }
    for (; i + 32 <= n; i += 32) {
        const Digits64 d = Avx2Digits(p + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i), d.first);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), d.second);
    }
    if (n - i >= 16) {
        Avx2Digits16(out + 2 * i, p + i);
        i += 16;
    }
    if (i < n) kHexPlain.encode(out + 2 * i, p + i, n - i);
}

// Fewer bytes than a vector go through the plain loop here, before the vector loop's
// set-up: a call into the plain form would cost more than the work.
RBSTRINGS_TARGET_AVX2 void Avx2Encode(char *out, const unsigned char *p, size_t n) {
    if (n >= 16) return Avx2EncodeVectors(out, p, n);
    for (size_t i = 0; i < n; ++i) WriteHexByte(out + 2 * i, p[i]);
}

RBSTRINGS_TARGET_AVX2 inline __m256i Pairs256(__m256i v) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x00FF)), 4), _mm256_srli_epi16(v, 8));
}

RBSTRINGS_TARGET_AVX2 void Avx2Decode(unsigned char *out, const unsigned char *p, size_t m) {
    size_t k = 0;
    for (; k + 32 <= m; k += 32) {
        const __m256i a = Pairs256(HexDigitValues(Load256(p + 2 * k)));
        const __m256i b = Pairs256(HexDigitValues(Load256(p + 2 * k + 32)));
        // Packing works within each 128-bit half: the quarters come out as 0, 2, 1, 3.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), packed);
    }
    if (m - k >= 16) {
        HexDecode16(out + k, p + 2 * k);
        k += 16;
    }
    if (m - k >= 8) {
        HexDecode8(out + k, p + 2 * k);
        k += 8;
    }
    if (k < m) kHexPlain.decode(out + k, p + 2 * k, m - k);
}

// The 32 digits of a run are spread to their places by byte shuffles; a place whose
// index has the high bit set takes 0 and then the spacer, or the last byte.
RBSTRINGS_TARGET_AVX2 void Avx2Lines(unsigned char *out, const unsigned char *p, size_t count, unsigned char spacer,
                                     unsigned char last) {
    constexpr char S = static_cast<char>(0x80);
    const __m128i table = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i i0 = _mm_setr_epi8(0, 1, S, 2, 3, S, 4, 5, S, 6, 7, S, 8, 9, S, 10);
    const __m128i i1a = _mm_setr_epi8(11, S, 12, 13, S, 14, 15, S, S, S, S, S, S, S, S, S);
    const __m128i i1b = _mm_setr_epi8(S, S, S, S, S, S, S, S, 0, 1, S, 2, 3, S, 4, 5);
    const __m128i i2 = _mm_setr_epi8(S, 6, 7, S, 8, 9, S, 10, 11, S, 12, 13, S, 14, 15, S);
    const __m128i sp = _mm_set1_epi8(static_cast<char>(spacer));
    const __m128i s0 = _mm_and_si128(sp, _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0));
    const __m128i s1 = _mm_and_si128(sp, _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0));
    // The third vector ends with the last byte in place of a spacer.
    const __m128i s2 = _mm_or_si128(_mm_and_si128(sp, _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0)),
                                    _mm_and_si128(_mm_set1_epi8(static_cast<char>(last)),
                                                  _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1)));
    for (size_t k = 0; k < count; ++k, p += kHexLineBytes, out += 3 * kHexLineBytes) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hi = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(x, 4), low));
        const __m128i lo = _mm_shuffle_epi8(table, _mm_and_si128(x, low));
        const __m128i d0 = _mm_unpacklo_epi8(hi, lo), d1 = _mm_unpackhi_epi8(hi, lo);  // digits 0-15, 16-31
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(d0, i0), s0);
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(d0, i1a), _mm_shuffle_epi8(d1, i1b)), s1);
        const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(d1, i2), s2);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 32), o2);
    }
}

}  // namespace

RBSTRINGS_SSE2_END

const HexKernels kHexAvx2 = {Avx2Encode, Avx2Decode, Avx2Lines, HexKernels::Blocks::Shuffles, HexShuffleBlocksAvx2};

#endif
