// The word form of tag removal: the runs found a machine word at a time in ordinary
// integers, for processors without a vector form here.
#include "html/tag_strip.h"
#include "html/tag_strip_forms.h"

namespace {

void StripTagsWord(const unsigned char *text, int32_t length, const unsigned char *replacement,
                   int32_t replacementLength, ByteBuffer *buffer) {
    StripTagsBy<WordScan, NoBlocks>(text, length, replacement, replacementLength, buffer);
}

size_t StripTagsWordInto(const unsigned char *text, int32_t length, const unsigned char *replacement,
                        int32_t replacementLength, unsigned char *out) {
    return StripTagsInto<WordScan, NoBlocks>(text, length, replacement, replacementLength, out);
}

}  // namespace

const TagStripKernels kStripWord = {StripTagsWord, StripTagsWordInto};
