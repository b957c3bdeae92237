// The entity encoder's SSE2 form: eight units a vector, a whole block's references
// written without a branch on each unit, and each text widened to units in two stores.
#include "html/entity_encode_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
namespace {

struct WidenSse2Put {
    static void Put(__m128i text, unsigned char *out) { WidenSse2(text, out); }
};

__attribute__((noinline)) BlocksEnd EncodeWholeBlocksSse2(const unsigned char *data, size_t i, size_t lastBase,
                                                          const unsigned char *last, unsigned char *out) {
    return EncodeWholeBlocksWith<WidenSse2Put>(data, i, lastBase, last, out);
}

size_t EncodeBlocksSse2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    return EncodeBlocksWith<EncodeWholeBlocksSse2>(data, i, n, w);
}

}  // namespace

const Utf16Pass kEntityEncodeSse2 =
    Utf16PassSse2With<CopyRunSse2With<Sse2NeedsWork, ScanSse2>, EncodeUnitsFromSse2, EncodeBlocksSse2>;
RBSTRINGS_SSE2_END
#endif
