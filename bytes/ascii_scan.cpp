// The fast forms of the byte-range scans and the printable filter. Every form judges each
// byte alone, so the order in which bytes are looked at cannot change an answer; a scan
// looks at whole blocks before it stops, which is only ever reading more of the input.
// The last partial vector is loaded again, overlapping the one before, so nothing past
// the input is read; inputs shorter than a vector go through the plain loop.
#include "bytes/ascii_scan.h"

#include "frame/word.h"
#include "frame/x86.h"

namespace {

// ---- Word: per-byte tests whose carries never cross into the next byte ----------------

// The high bit of each byte of w that lies outside the mode's range; no other bit.
template <int mode>
inline Word WordOutside(Word w) {
    if (mode == 0) return HighBytes(w);
    if (mode == 1) return HighBytes(w) | ControlBytes(w);
    return ControlBytes(w);
}

template <int mode>
bool WordInRange(const unsigned char *p, size_t n) {
    constexpr size_t k = kWordBytes;
    if (n < k) return kAsciiPlain.inRange[mode](p, n);
    size_t i = 0;
    for (; i + 4 * k <= n; i += 4 * k) {
        const Word bad = WordOutside<mode>(LoadBytes<Word>(p + i)) | WordOutside<mode>(LoadBytes<Word>(p + i + k)) |
                         WordOutside<mode>(LoadBytes<Word>(p + i + 2 * k)) |
                         WordOutside<mode>(LoadBytes<Word>(p + i + 3 * k));
        if (bad != 0) return false;
    }
    for (; i + k <= n; i += k) {
        if (WordOutside<mode>(LoadBytes<Word>(p + i)) != 0) return false;
    }
    return i == n || WordOutside<mode>(LoadBytes<Word>(p + n - k)) == 0;
}

void WordReplace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    constexpr size_t k = kWordBytes;
    if (n < k) return kAsciiPlain.replace(out, p, n, replacement);
    const Word r = RepeatByte<Word>(replacement);
    auto one = [r](unsigned char *o, const unsigned char *q) {
        const Word w = LoadBytes<Word>(q);
        const Word mask = (WordOutside<1>(w) >> 7) * 0xFF;
        StoreBytes(o, (w & ~mask) | (r & mask));
    };
    size_t i = 0;
    for (; i + k <= n; i += k) one(out + i, p + i);
    if (i != n) one(out + n - k, p + n - k);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

// ---- SSE2 and AVX2: a byte outside the range is a lane with its high bit set ---------
// Mode 1 is one signed comparison: 0x20 to 0x7F are exactly the bytes that are 0x20 or
// more as signed values. Mode 2 flips the high bit first, which turns the unsigned test
// "below 0x20" into a signed one.

template <int mode>
inline __m128i Outside128(__m128i x) {
    if (mode == 0) return x;
    if (mode == 1) return _mm_cmpgt_epi8(_mm_set1_epi8(0x20), x);
    return _mm_cmplt_epi8(_mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80))),
                          _mm_set1_epi8(static_cast<char>(0xA0)));
}

template <int mode>
bool Sse2InRange(const unsigned char *p, size_t n) {
    if (n < 16) return kAsciiPlain.inRange[mode](p, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i bad = _mm_or_si128(_mm_or_si128(Outside128<mode>(Load128(p + i)), Outside128<mode>(Load128(p + i + 16))),
                                         _mm_or_si128(Outside128<mode>(Load128(p + i + 32)), Outside128<mode>(Load128(p + i + 48))));
        if (_mm_movemask_epi8(bad) != 0) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(Outside128<mode>(Load128(p + i))) != 0) return false;
    }
    return i == n || _mm_movemask_epi8(Outside128<mode>(Load128(p + n - 16))) == 0;
}

void Sse2Replace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    if (n < 16) return kAsciiPlain.replace(out, p, n, replacement);
    const __m128i r = _mm_set1_epi8(static_cast<char>(replacement));
    auto one = [r](unsigned char *o, const unsigned char *q) {
        const __m128i x = Load128(q);
        const __m128i bad = Outside128<1>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_or_si128(_mm_and_si128(bad, r), _mm_andnot_si128(bad, x)));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) one(out + i, p + i);
    if (i != n) one(out + n - 16, p + n - 16);
}


template <int mode>
RBSTRINGS_TARGET_AVX2 inline __m256i Outside256(__m256i x) {
    if (mode == 0) return x;
    if (mode == 1) return _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x);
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
        i = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        for (; i + 32 <= n; i += 32) {
            const __m256i y = Load256(p + i);
            _mm256_stream_si256(reinterpret_cast<__m256i *>(out + i), _mm256_blendv_epi8(y, r, Outside256<1>(y)));
        }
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
#endif

}  // namespace

const AsciiKernels kAsciiWord = {{WordInRange<0>, WordInRange<1>, WordInRange<2>}, WordReplace};
#if defined(RBSTRINGS_X86)
const AsciiKernels kAsciiSse2 = {{Sse2InRange<0>, Sse2InRange<1>, Sse2InRange<2>}, Sse2Replace};
const AsciiKernels kAsciiAvx2 = {{Avx2InRange<0>, Avx2InRange<1>, Avx2InRange<2>}, Avx2Replace};
#endif

const AsciiKernels &AsciiKernelsFor(Isa isa) { return *KernelsFor(isa).ascii; }
