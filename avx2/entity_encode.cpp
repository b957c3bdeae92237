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

size_t EncodeBlocksAvx2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    return EncodeBlocksWith<EncodeWholeBlocksAvx2>(data, i, n, w);
}

}  // namespace

const Utf16Pass kEntityEncodeAvx2 =
    Utf16PassWith<CopyRunSse2With<Sse2NeedsWork, ScanSse2>, EncodeUnitsFromWith<PutDecimalReferenceSse2>, EncodeBlocksAvx2>;
RBSTRINGS_SSE2_END
#endif
