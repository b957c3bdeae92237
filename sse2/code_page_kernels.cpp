// The SSE2 form of the code-table loops: sixteen bytes, or eight units, a vector; x86 is
// little-endian, as widening assumes. SSE2 has no byte shuffle, so the bytes of 0x80-0x9F
// are written over the widened vector one by one and the kept bytes are stored lane by
// lane. The AVX2 form hands what is left after its whole vectors to these.
#include "charsets/code_page_forms.h"

#if defined(RBSTRINGS_X86)
#include <cstring>

#include "frame/x86.h"

RBSTRINGS_SSE2_BEGIN

namespace {

// The lanes of bytes 0x80-0x9F.
inline __m128i C1Bytes128(__m128i v) {
    return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_set1_epi8(static_cast<char>(0x80)));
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
    if (i < n) PlainDecode(bytes + i, n - i, page, out);
}

}  // namespace

size_t CodePageEncodeSse2(const unsigned char *units, size_t count, const CodePage &page, char *out) {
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
    return p + PlainEncode(units + 2 * i, count - i, page, out + p);
}

RBSTRINGS_SSE2_END

const CodePageKernels kCodePageSse2 = {Sse2Decode, CodePageEncodeSse2};

#endif
