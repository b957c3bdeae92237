// The fast forms of the occurrence count. A single byte is counted by comparing whole
// vectors and adding up the lanes that matched. A longer find is looked for through its
// first and last bytes at once; each position where both agree is checked in full, in
// order, and after a match the positions it covers are passed over, so the count is
// exactly the left-to-right scan's. A find that has no border cannot overlap itself, so
// its count is the number of positions where it begins: every byte of it is compared at
// every position, and the lanes that matched are added up, with no branch per match. Loads stop at the input's end: the positions whose
// last byte would lie beyond the last whole vector go through the plain scan.
#include "bytes/count_scan.h"

#include "bytes/find_bytes.h"

#include <cstring>

#include "frame/word.h"
#include "frame/x86.h"

namespace {

// Walks the candidates of one block: bit j of mask for position i + j. Returns the count
// and moves next past each match.
template <typename Mask>
inline size_t Candidates(Mask mask, const unsigned char *p, size_t i, const unsigned char *f, size_t lf,
                         size_t &next, int width) {
    size_t count = 0;
    while (mask != 0) {
        const size_t j = sizeof(Mask) == 8 ? LowestBit64(mask) : static_cast<size_t>(__builtin_ctz(static_cast<uint32_t>(mask)));
        const size_t at = i + j / static_cast<size_t>(width);
        if (at >= next && memcmp(p + at + 1, f + 1, lf - 2) == 0) {
            ++count;
            next = at + lf;
        }
        mask &= mask - 1;
    }
    return count;
}

size_t WordCountByte(const unsigned char *p, size_t n, unsigned char c) {
    size_t count = 0, i = 0;
    for (; i + kWordBytes <= n; i += kWordBytes) count += CountFlagged(EqualBytes(LoadBytes<Word>(p + i), c));
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

size_t WordCountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + kWordBytes <= n; i += kWordBytes) {
        const Word m = EqualBytes(LoadBytes<Word>(p + i), f[0]) & EqualBytes(LoadBytes<Word>(p + i + lf - 1), f[lf - 1]);
        // One bit a byte, at the byte's high bit: bit 8j + 7 for position j.
        count += Candidates(InMemoryOrder(m), p, i, f, lf, next, 8);
    }
    return count + PlainCountShortFrom(p, n, f, lf, i, next);
}

size_t WordCountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    size_t count = 0, i = 0;
    for (; i + lf - 1 + kWordBytes <= n; i += kWordBytes) {
        Word m = RepeatByte<Word>(0x80);
        for (size_t k = 0; k < lf; ++k) m &= EqualBytes(LoadBytes<Word>(p + i + k), f[k]);
        count += CountFlagged(m);
    }
    return count + PlainCountAllFrom(p, n, f, lf, i);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

// The sum of the sixteen byte lanes, each a count of matches.
inline size_t SumLanes(__m128i lanes) {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
}

size_t Sse2CountByte(const unsigned char *p, size_t n, unsigned char c) {
    const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    size_t count = 0, i = 0;
    while (i + 16 <= n) {
        // Each lane counts up to 255 matches before the lanes are added up.
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load128(p + i), needle));
        count += SumLanes(lanes);
    }
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

size_t Sse2CountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(f[0])), last = _mm_set1_epi8(static_cast<char>(f[lf - 1]));
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + 16 <= n; i += 16) {
        const __m128i m = _mm_and_si128(_mm_cmpeq_epi8(Load128(p + i), first), _mm_cmpeq_epi8(Load128(p + i + lf - 1), last));
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(m));
        if (mask != 0) count += Candidates(mask, p, i, f, lf, next, 1);
    }
    return count + PlainCountShortFrom(p, n, f, lf, i, next);
}

size_t Sse2CountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    __m128i needle[kShortFind];
    for (size_t k = 0; k < lf; ++k) needle[k] = _mm_set1_epi8(static_cast<char>(f[k]));
    size_t count = 0, i = 0;
    while (i + lf - 1 + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int r = 0; r < 255 && i + lf - 1 + 16 <= n; ++r, i += 16) {
            __m128i m = _mm_cmpeq_epi8(Load128(p + i), needle[0]);
            for (size_t k = 1; k < lf; ++k) m = _mm_and_si128(m, _mm_cmpeq_epi8(Load128(p + i + k), needle[k]));
            lanes = _mm_sub_epi8(lanes, m);
        }
        count += SumLanes(lanes);
    }
    return count + PlainCountAllFrom(p, n, f, lf, i);
}


RBSTRINGS_TARGET_AVX2 inline size_t SumLanes(__m256i lanes) {
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    alignas(32) uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(parts), sums);
    return static_cast<size_t>(parts[0] + parts[1] + parts[2] + parts[3]);
}

RBSTRINGS_TARGET_AVX2 size_t Avx2CountByte(const unsigned char *p, size_t n, unsigned char c) {
    const __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
    size_t count = 0, i = 0;
    while (i + 64 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        for (int k = 0; k < 127 && i + 64 <= n; ++k, i += 64) {
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(Load256(p + i), needle));
            lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(Load256(p + i + 32), needle));
        }
        count += SumLanes(lanes);
    }
    return count + Sse2CountByte(p + i, n - i, c);
}

RBSTRINGS_TARGET_AVX2 size_t Avx2CountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(f[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(f[lf - 1]));
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + 32 <= n; i += 32) {
        const __m256i m =
            _mm256_and_si256(_mm256_cmpeq_epi8(Load256(p + i), first), _mm256_cmpeq_epi8(Load256(p + i + lf - 1), last));
        const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(m));
        if (mask != 0) count += Candidates(mask, p, i, f, lf, next, 1);
    }
    return count + PlainCountShortFrom(p, n, f, lf, i, next);
}

RBSTRINGS_TARGET_AVX2 size_t Avx2CountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    __m256i needle[kShortFind];
    for (size_t k = 0; k < lf; ++k) needle[k] = _mm256_set1_epi8(static_cast<char>(f[k]));
    size_t count = 0, i = 0;
    while (i + lf - 1 + 32 <= n) {
        __m256i lanes = _mm256_setzero_si256();
        for (int r = 0; r < 255 && i + lf - 1 + 32 <= n; ++r, i += 32) {
            __m256i m = _mm256_cmpeq_epi8(Load256(p + i), needle[0]);
            for (size_t k = 1; k < lf; ++k) m = _mm256_and_si256(m, _mm256_cmpeq_epi8(Load256(p + i + k), needle[k]));
            lanes = _mm256_sub_epi8(lanes, m);
        }
        count += SumLanes(lanes);
    }
    return count + PlainCountAllFrom(p, n, f, lf, i);
}


RBSTRINGS_SSE2_END
#endif

// Whether some proper beginning of f is also its end, which is what lets two
// occurrences overlap.
bool HasBorder(const unsigned char *f, size_t lf) {
    for (size_t d = 1; d < lf; ++d) {
        if (memcmp(f, f + d, lf - d) == 0) return true;
    }
    return false;
}

}  // namespace

const CountKernels kCountWord = {WordCountByte, WordCountShort, WordCountAll};
#if defined(RBSTRINGS_X86)
const CountKernels kCountSse2 = {Sse2CountByte, Sse2CountShort, Sse2CountAll};
const CountKernels kCountAvx2 = {Avx2CountByte, Avx2CountShort, Avx2CountAll};
#endif

const CountKernels &CountKernelsFor(Isa isa) { return *KernelsFor(isa).count; }

size_t CountOccurrences(const CountKernels &k, const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    if (lf == 0 || n < lf) return 0;
    if (lf == 1) return k.countByte(p, n, f[0]);
    if (lf <= kShortFind) return HasBorder(f, lf) ? k.countShort(p, n, f, lf) : k.countAll(p, n, f, lf);
    // FindBytes does bounded work per text byte (two-way search for long patterns), so the
    // count stays linear where the plain scan costs n times lf.
    size_t count = 0;
    const unsigned char *end = p + n;
    while (static_cast<size_t>(end - p) >= lf) {
        const unsigned char *hit = FindBytes(p, static_cast<size_t>(end - p), f, lf);
        if (hit == nullptr) break;
        ++count;
        p = hit + lf;
    }
    return count;
}
