// The entity encoder's AVX2 form: the SSE2 form's blocks, but a whole block's texts
// widen to units and store in one move each.
#include "html/entity_encode_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
namespace {

struct WidenAvx2 {
    RBSTRINGS_TARGET_AVX2 static void Put(__m128i text, unsigned char *out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_cvtepu8_epi16(text));
    }
};

// The same, compiled for AVX2, where a text widens and stores in one move each.
RBSTRINGS_TARGET_AVX2 __attribute__((noinline, flatten)) BlocksEnd EncodeWholeBlocksAvx2(
    const unsigned char *data, size_t i, size_t lastBase, const unsigned char *last, unsigned char *out) {
    return EncodeWholeBlocksWith<WidenAvx2>(data, i, lastBase, last, out);
}

// The constants of the mark test, held in registers through the loop on 64-bit x86: left
// to itself the compiler builds two of them again in every step, three instructions
// each. A 32-bit processor has eight vector registers, too few to hold all six, and the
// compiler's own choice there was the faster.
struct Avx2Marks {
    __m256i beyond, quote, one, amp, two, angle;
    RBSTRINGS_TARGET_AVX2 Avx2Marks()
        : beyond(_mm256_set1_epi16(0x7F80)),
          quote(_mm256_set1_epi16(0x22)),
          one(_mm256_set1_epi16(1)),
          amp(_mm256_set1_epi16(0x27)),
          two(_mm256_set1_epi16(2)),
          angle(_mm256_set1_epi16(0x3E)) {
#if UINTPTR_MAX > 0xFFFFFFFFu
        asm("" : "+x"(beyond), "+x"(quote), "+x"(one), "+x"(amp), "+x"(two), "+x"(angle));
#endif
    }
    // Sse2NeedsWork's marks for sixteen units.
    RBSTRINGS_TARGET_AVX2 uint32_t Of(__m256i x) const {
        const __m256i high = _mm256_adds_epu16(x, beyond);
        const __m256i q = _mm256_cmpeq_epi16(x, quote);
        const __m256i a = _mm256_cmpeq_epi16(_mm256_or_si256(x, one), amp);
        const __m256i g = _mm256_cmpeq_epi16(_mm256_or_si256(x, two), angle);
        const __m256i marked = _mm256_or_si256(_mm256_or_si256(q, a), _mm256_or_si256(g, high));
        return static_cast<uint32_t>(_mm256_movemask_epi8(marked)) & 0xAAAAAAAAu;
    }
};

RBSTRINGS_TARGET_AVX2 inline bool Avx2AllAscii(__m256i x) {
    return _mm256_testz_si256(x, _mm256_set1_epi16(static_cast<short>(0xFF80))) != 0;
}

// Sixteen units from i, all ASCII, each as its fixed text. The units are read at fixed
// offsets from their start and the texts from the first ASCII one's place, so that each
// unit takes a load, a shift, its text's load, store and length, and the move of the end.
RBSTRINGS_TARGET_AVX2 inline void EncodeAsciiUnitsAvx2(const unsigned char *data, size_t i, unsigned char *&out) {
    const unsigned char *const units = data + 2 * i;
    const unsigned char *const texts = HtmlEncoderTexts.text[1];
    unsigned char *to = out;
#pragma GCC unroll 16
    for (size_t k = 0; k < 16; ++k) {
        uint16_t c;
        memcpy(&c, units + 2 * k, 2);
        const unsigned char *const text = texts + 16 * size_t{c};
        WidenAvx2::Put(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text)), to);
        to += 2 * size_t{text[15]};
    }
    out = to;
}

// Bytes sixteen ASCII units may write from their start: fifteen texts at their longest
// and the last one's store. Only those steps need more than a block's reach, so only
// they wait for it: near the room's end the other blocks go on as the SSE2 form's do.
constexpr int64_t kAsciiReach = 2 * 15 * kHtmlEncoderLongestAscii + 32;
static_assert(kBlockUnits >= 16 && kBlockReach >= 32, "a step of sixteen plain units fits where a block does");

// Out of line, so that the registers of the sixteen-unit loop stay its own.
RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) BlocksEnd EncodeBlocksOutsideAsciiAvx2(
    const unsigned char *data, size_t n, size_t i, unsigned char *out, size_t lastBase, const unsigned char *last) {
    EncodeBlocksOutsideAscii<EncodeWholeBlocksAvx2>(data, n, i, out, lastBase, last);
    return {i, out};
}

// Sixteen units a step: the mark test of a block is a branch that mispredicts at each
// marked block, and mark-up has marks a few blocks apart; two blocks a test halve those
// branches, and an ASCII pair of blocks with marks takes no branch on them. Text outside
// ASCII goes a block at a time, as the SSE2 form's does, up to the next block in ASCII.
RBSTRINGS_TARGET_AVX2 __attribute__((noinline)) size_t EncodeBlocksAvx2Loop(const unsigned char *data, size_t i, size_t n,
                                                                            Utf16Writer *w) {
    if (i == 0 && n >= kRenewFrom) RenewForTextSse2(data, n, w);
    unsigned char *const begin = w->at + 2 * static_cast<size_t>(w->buffer->count);
    unsigned char *out = begin;
    const unsigned char *const last = w->at + (w->limit - kBlockReach);
    // The last place, from the block's start, where sixteen ASCII units may start;
    // below 0 when none may.
    const int64_t lastAscii = w->limit - kAsciiReach;
    const size_t lastBase = n - kBlockUnits;
    const Avx2Marks marks;
    while (i <= lastBase && out <= last) {
        const __m256i x = Load256(data + 2 * i);
        Store256(out, x);
        if (marks.Of(x) == 0) {
            i += 16;
            out += 32;
        } else if (Avx2AllAscii(x) && out - w->at <= lastAscii) {
            EncodeAsciiUnitsAvx2(data, i, out);
            i += 16;
        } else {
            const BlocksEnd end = EncodeBlocksOutsideAsciiAvx2(data, n, i, out, lastBase, last);
            i = end.i;
            out = end.out;
        }
    }
    w->buffer->count += static_cast<int32_t>((out - begin) / 2);
    return i;
}

// Text whose run of blocks begins in ASCII takes sixteen units a step; text that begins
// outside it, where nearly every unit is a reference, keeps the SSE2 form's loop, which
// returns to no sixteen-unit test between its runs of whole blocks. Where no block is
// left, it returns before the AVX2 loop's frame is set up.
size_t EncodeBlocksAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    if (n < kBlockUnits || i > n - kBlockUnits || w->limit < kBlockReach) return i;
    if (Sse2Beyond(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i))) == 0) {
        return EncodeBlocksAvx2Loop(data, i, n, w);
    }
    return EncodeBlocksWith<EncodeWholeBlocksAvx2>(data, i, n, w);
}

}  // namespace

const Utf16Pass kEntityEncodeAvx2 =
    Utf16PassSse2With<CopyRunSse2With<Sse2NeedsWork, ScanSse2>, EncodeUnitsFromSse2, EncodeBlocksAvx2>;
RBSTRINGS_SSE2_END
#endif
