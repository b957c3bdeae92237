// The fast forms of the code-table loops. Both code pages leave every byte outside
// 0x80-0x9F as it is in both directions (CodePage says what else the forms may assume),
// so a vector of bytes is widened to units whole and only those 32 bytes are looked up;
// a vector of units keeps each lane that is one of those bytes' units and drops the
// rest, so runs of characters that have no byte (CJK, emoji and their surrogate halves)
// go by a vector at a time. Windows-1252's 27 characters from U+0100 up are looked up in
// lanes by the AVX2 decoder (the SSE2 one writes them over the widened bytes), and by
// the encoders one lane at a time where a unit falls in their ranges. Whole vectors are
// done this way and the rest goes through the plain loop, so nothing past the input or
// the output is touched.
#include <cstring>

#include "charsets/code_page_codec.h"
#include "frame/compact_lanes.h"

#include "frame/word.h"
#include "frame/x86.h"

namespace {

// ---- Word: eight bytes, or four units, at a time in ordinary integers ---------------

constexpr uint64_t kUnitLowBits = 0x0001000100010001ULL, kUnitTopBits = 0x8000800080008000ULL;

// Whether any unit of x is zero; each unit is tested whole, so either byte order holds.
constexpr bool AnyZeroUnit(uint64_t x) { return ((x - kUnitLowBits) & ~x & kUnitTopBits) != 0; }

void WordDecode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    size_t i = 0;
    for (; n - i >= 8; i += 8, out += 16) {
        const uint64_t x = LoadWord(bytes + i);
        // A byte of 0x80-0x9F is one whose top three bits are 100.
        if (page.c1Identity || SomeZeroByte((x & RepeatByte(0xE0)) ^ RepeatByte(0x80)) == 0) {
            uint16_t units[8];
            for (int k = 0; k < 8; ++k) units[k] = bytes[i + k];
            memcpy(out, units, 16);
        } else {
            kCodePagePlain.decode(bytes + i, 8, page, out);
        }
    }
    kCodePagePlain.decode(bytes + i, n - i, page, out);
}

size_t WordEncode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    size_t p = 0, i = 0;
    for (; count - i >= 4; i += 4) {
        const uint64_t x = LoadWord(units + 2 * i);
        // Four units below U+0100, none of them U+0080 to U+009F where those have no
        // byte, are their own bytes; the units are tested whole, in either byte order.
        const bool narrow = (x & 0xFF00FF00FF00FF00ULL) == 0 &&
                            (page.c1Identity || !AnyZeroUnit((x & 0xFFE0FFE0FFE0FFE0ULL) ^ 0x0080008000800080ULL));
        if (narrow) {
            uint16_t u[4];
            memcpy(u, &x, 8);
            for (int k = 0; k < 4; ++k) out[p + k] = static_cast<char>(u[k]);
            p += 4;
        } else {
            p += kCodePagePlain.encode(units + 2 * i, 4, page, out + p);
        }
    }
    return p + kCodePagePlain.encode(units + 2 * i, count - i, page, out + p);
}


#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

// ---- SSE2: sixteen bytes, or eight units; x86 is little-endian, as widening assumes --

// The lanes of bytes 0x80-0x9F.
inline __m128i C1Bytes128(__m128i v) {
    return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_set1_epi8(static_cast<char>(0x80)));
}

// Every sixteen bytes are widened; those of 0x80-0x9F are then written over one by one.
void Sse2Decode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; n - i >= 16; i += 16, out += 32) {
        const __m128i v = Load128(bytes + i);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(v, zero));
        if (page.c1Identity) continue;
        for (unsigned c1 = static_cast<unsigned>(_mm_movemask_epi8(C1Bytes128(v))); c1 != 0; c1 &= c1 - 1) {
            const int k = __builtin_ctz(c1);
            memcpy(out + 2 * k, &page.toUnicode[bytes[i + k]], 2);
        }
    }
    kCodePagePlain.decode(bytes + i, n - i, page, out);
}

// The lanes marked in special (a bit a lane) may hold one of the units from U+0100 up
// that have a byte: each is looked up in the inverse, and those with a byte take it in
// lanes and join kept, which is returned.
inline unsigned LookUpSpecials(const unsigned char *units, unsigned special, const CodePage &page,
                               unsigned char *lanes, unsigned kept) {
    for (; special != 0; special &= special - 1) {
        const int k = __builtin_ctz(special);
        uint16_t unit;
        memcpy(&unit, units + 2 * k, 2);
        const int16_t at = page.pageOf[unit >> 8];
        const int32_t byte = at < 0 ? -1 : page.byteOf[at][unit & 0xFF];
        if (byte >= 0) {
            lanes[k] = static_cast<unsigned char>(byte);
            kept |= 1u << k;
        }
    }
    return kept;
}

// Unsigned 16-bit lanes: x <= limit, and first <= x <= last (wrapping the difference).
inline __m128i AtMost128(__m128i x, uint16_t limit) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(x, _mm_set1_epi16(static_cast<short>(limit))), _mm_setzero_si128());
}
inline __m128i Within128(__m128i x, uint16_t first, uint16_t last) {
    return AtMost128(_mm_sub_epi16(x, _mm_set1_epi16(static_cast<short>(first))), static_cast<uint16_t>(last - first));
}

// The lanes of units that are their own bytes: below U+0100, and outside U+0080-U+009F
// unless those are bytes too.
inline __m128i Kept128(__m128i v, bool c1Identity) {
    if (c1Identity) return AtMost128(v, 0xFF);
    return _mm_or_si128(AtMost128(v, 0x7F), Within128(v, 0xA0, 0xFF));
}

// The lanes that may be one of the units from U+0100 up that have a byte.
inline __m128i Specials128(__m128i v, const CodePage &page) {
    return _mm_or_si128(Within128(v, page.specialFirst, page.specialLast), Within128(v, page.specialFirst2, page.specialLast2));
}

// One bit a lane of eight 16-bit lanes.
inline unsigned Lanes128(__m128i m) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(m, _mm_setzero_si128())));
}

size_t Sse2Encode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    size_t p = 0, i = 0;
    for (; count - i >= 8; i += 8) {
        const __m128i v = Load128(units + 2 * i);
        const unsigned special = page.c1Identity ? 0 : Lanes128(Specials128(v, page));
        unsigned kept = Lanes128(Kept128(v, page.c1Identity));
        alignas(16) unsigned char lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_packus_epi16(v, v));
        if (special != 0) kept = LookUpSpecials(units + 2 * i, special, page, lanes, kept);
        if (kept == 0) continue;  // none has a byte
        if (kept == 0xFF) {
            memcpy(out + p, lanes, 8);
            p += 8;
            continue;
        }
        // Every lane is stored where the next kept byte goes; only kept ones move on.
        for (int k = 0; k < 8; ++k) {
            out[p] = static_cast<char>(lanes[k]);
            p += kept >> k & 1;
        }
    }
    return p + kCodePagePlain.encode(units + 2 * i, count - i, page, out + p);
}


// ---- AVX2: thirty-two bytes, or sixteen units, with lane lookups ---------------------

// 16 bytes of a table in both halves, as the shuffles look up within each half.
RBSTRINGS_TARGET_AVX2 inline __m256i Both256(const uint8_t *sixteen) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sixteen));
    return _mm256_broadcastsi128_si256(t);
}

struct C1Tables {
    __m256i low0, low1, high0, high1;  // the units of 0x80-0x8F and 0x90-0x9F, split in bytes
};

// The 64 bytes of the units of the 32 bytes at p, in order, as two vectors: bytes of
// 0x80-0x9F take their units from the tables, the others their own value.
struct Units64 {
    __m256i first, second;
};

RBSTRINGS_TARGET_AVX2 inline Units64 Avx2Units(__m256i v, bool c1Identity, const C1Tables &t) {
    __m256i low = v, high = _mm256_setzero_si256();
    if (!c1Identity) {
        const __m256i c1 = _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xE0))),
                                             _mm256_set1_epi8(static_cast<char>(0x80)));
        if (!_mm256_testz_si256(c1, c1)) {
            const __m256i index = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
            const __m256i upper = _mm256_slli_epi16(v, 3);  // bit 4 (0x90-0x9F) to the top, which blends look at
            const __m256i lowC1 = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.low0, index), _mm256_shuffle_epi8(t.low1, index), upper);
            const __m256i highC1 =
                _mm256_blendv_epi8(_mm256_shuffle_epi8(t.high0, index), _mm256_shuffle_epi8(t.high1, index), upper);
            low = _mm256_blendv_epi8(v, lowC1, c1);
            high = _mm256_and_si256(highC1, c1);
        }
    }
    // Interleaving works within each 128-bit half; the halves are put in order after.
    const __m256i a = _mm256_unpacklo_epi8(low, high), b = _mm256_unpackhi_epi8(low, high);
    return {_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31)};
}

RBSTRINGS_TARGET_AVX2 void Avx2Decode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    const C1Tables t = {Both256(page.c1Low), Both256(page.c1Low + 16), Both256(page.c1High), Both256(page.c1High + 16)};
    const bool same = page.c1Identity;
    size_t i = 0;
    if (2 * n >= kStreamFrom) {
        // Streaming stores need an aligned output: the units before the first boundary go
        // through the plain loop (an odd address leaves the ordinary stores).
        const size_t head = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
        if (head % 2 == 0) {
            i = head / 2;
            kCodePagePlain.decode(bytes, i, page, out);
            for (; n - i >= 32; i += 32) {
                const Units64 u = Avx2Units(Load256(bytes + i), same, t);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i), u.first);
                _mm256_stream_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), u.second);
            }
            _mm_sfence();
        }
    }
    for (; n - i >= 32; i += 32) {
        const Units64 u = Avx2Units(Load256(bytes + i), same, t);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i), u.first);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i + 32), u.second);
    }
    Sse2Decode(bytes + i, n - i, page, out + 2 * i);
}

// Unsigned 16-bit lanes: x <= limit, and first <= x <= first + span (wrapping the
// difference), with the bounds already in every lane.
RBSTRINGS_TARGET_AVX2 inline __m256i AtMost256(__m256i x, __m256i limit) {
    return _mm256_cmpeq_epi16(_mm256_min_epu16(x, limit), x);
}
RBSTRINGS_TARGET_AVX2 inline __m256i Within256(__m256i x, __m256i first, __m256i span) {
    return AtMost256(_mm256_sub_epi16(x, first), span);
}

// Eight bytes, the kept ones of the low eight lanes of b first; how many are kept.
RBSTRINGS_TARGET_AVX2 inline size_t Pack8(char *to, __m128i b, unsigned kept) {
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kCompactLanes.shuffle[kept]));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_shuffle_epi8(b, order));
    return kCompactLanes.count[kept];
}

// One bit a lane of sixteen 16-bit lanes.
RBSTRINGS_TARGET_AVX2 inline unsigned Lanes256(__m256i m) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
}

RBSTRINGS_TARGET_AVX2 inline __m256i Repeat16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }

RBSTRINGS_TARGET_AVX2 size_t Avx2Encode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    // The bounds are read once: stores through out could alias page for all the compiler knows.
    const bool same = page.c1Identity;
    const __m256i ascii = Repeat16(0x7F), latin1 = Repeat16(0xFF);
    const __m256i upperFirst = Repeat16(0xA0), upperSpan = Repeat16(0xFF - 0xA0);
    const __m256i first = Repeat16(page.specialFirst), span = Repeat16(page.specialLast - page.specialFirst);
    const __m256i first2 = Repeat16(page.specialFirst2), span2 = Repeat16(page.specialLast2 - page.specialFirst2);
    size_t p = 0, i = 0;
    for (; count - i >= 16; i += 16) {
        const __m256i v = Load256(units + 2 * i);
        __m128i narrow = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        // One test for blocks whose every unit is its own byte, ASCII or not: in Western
        // European text a test for ASCII first would go either way block by block, and
        // each wrong guess costs more than the block.
        unsigned kept;
        if (same) {
            kept = Lanes256(AtMost256(v, latin1));
        } else {
            kept = Lanes256(_mm256_or_si256(AtMost256(v, ascii), Within256(v, upperFirst, upperSpan)));
            const __m256i special = _mm256_or_si256(Within256(v, first, span), Within256(v, first2, span2));
            if (!_mm256_testz_si256(special, special)) {
                // Rare in text, even in text that has them: the lanes go through memory.
                alignas(16) unsigned char lanes[16];
                _mm_store_si128(reinterpret_cast<__m128i *>(lanes), narrow);
                kept = LookUpSpecials(units + 2 * i, Lanes256(special), page, lanes, kept);
                narrow = _mm_load_si128(reinterpret_cast<const __m128i *>(lanes));
            }
        }
        if (kept == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + p), narrow);
            p += 16;
            continue;
        }
        p += Pack8(out + p, narrow, kept & 0xFF);
        p += Pack8(out + p, _mm_unpackhi_epi64(narrow, narrow), kept >> 8);
    }
    return p + Sse2Encode(units + 2 * i, count - i, page, out + p);
}


RBSTRINGS_SSE2_END
#endif

}  // namespace

const CodePageKernels kCodePageWord = {WordDecode, WordEncode};
#if defined(RBSTRINGS_X86)
const CodePageKernels kCodePageSse2 = {Sse2Decode, Sse2Encode};
const CodePageKernels kCodePageAvx2 = {Avx2Decode, Avx2Encode};
#endif

const CodePageKernels &CodePageKernelsFor(Isa isa) { return *KernelsFor(isa).codePages; }
