// The SSE2 form of tag removal: the runs found sixteen bytes at a time. It has no block
// step: without a byte shuffle, compacting a block's text costs more than the runs do.
#include "html/tag_strip.h"
#include "html/tag_strip_forms.h"

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

namespace {

void StripTagsSse2(const unsigned char *text, int32_t length, const unsigned char *replacement,
                   int32_t replacementLength, ByteBuffer *buffer) {
    StripTagsBy<Sse2Scan, NoBlocks>(text, length, replacement, replacementLength, buffer);
}

size_t StripTagsSse2Into(const unsigned char *text, int32_t length, const unsigned char *replacement,
                        int32_t replacementLength, unsigned char *out) {
    return StripTagsInto<Sse2Scan, NoBlocks>(text, length, replacement, replacementLength, out);
}

}  // namespace

RBSTRINGS_SSE2_END

const TagStripKernels kStripSse2 = {StripTagsSse2, StripTagsSse2Into};

#endif
