// The entity encoder's SSE2 form: eight units a vector, a whole block's references
// written without a branch on each unit, and each text widened to units in two stores.
#include "html/entity_encode_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
namespace {

// Stores a text of up to sixteen ASCII bytes at out as sixteen units.
struct WidenSse2 {
    static void Put(__m128i text, unsigned char *out) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(text, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(text, zero));
    }
};

__attribute__((noinline)) BlocksEnd EncodeWholeBlocksSse2(const unsigned char *data, size_t i, size_t lastBase,
                                                          const unsigned char *last, unsigned char *out) {
    return EncodeWholeBlocksWith<WidenSse2>(data, i, lastBase, last, out);
}

size_t EncodeBlocksSse2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    return EncodeBlocksWith<EncodeWholeBlocksSse2>(data, i, n, w);
}

}  // namespace

const Utf16Pass kEntityEncodeSse2 =
    Utf16PassWith<CopyRunSse2With<Sse2NeedsWork, ScanSse2>, EncodeUnitsFromWith<PutDecimalReferenceSse2>, EncodeBlocksSse2>;
RBSTRINGS_SSE2_END
#endif
