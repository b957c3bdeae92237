// Stripping mark-up by its brackets alone: no tag names, quoting or comments. The text
// is scanned as UTF-8, where the bytes of '<' and '>' never occur inside a multi-byte
// character, so everything outside ASCII passes through intact.
#include <cstring>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "frame/host.h"
#include "html/html.h"
#include "html/tag_strip.h"

// Brackets nest: '<' opens a level and '>' closes the innermost one, and a byte is text
// only at level 0. A '>' that closes nothing is text, so '5 > 3' survives and one stray
// '>' cannot swallow the rest. Each byte inside a tag is replaced by the whole
// replacement (nil or empty: nothing), so '<br>' with '*' gives '**'.
void StripTagsPlain(const unsigned char *text, int32_t length, const unsigned char *replacement,
                    int32_t replacementLength, ByteBuffer *buffer) {
    int64_t level = 0;
    for (int32_t i = 0; i < length; ++i) {
        unsigned char b = text[i];
        if (b == '<') {
            ++level;
        } else if (level == 0) {
            ByteBufferAppendByte(buffer, b);
        } else if (b == '>') {
            --level;
        } else {
            ByteBufferAppend(buffer, replacement, replacementLength);
        }
    }
}

const TagStrip kStripPlain = StripTagsPlain;

const TagStrip &StripTagsFor(Isa isa) { return *KernelsFor(isa).stripTags; }

void StripTags(const unsigned char *text, int32_t length, const unsigned char *replacement, int32_t replacementLength,
               ByteBuffer *buffer) {
    (*Kernels().stripTags)(text, length, replacement, replacementLength, buffer);
}

// Nil for nil or empty text, when the host cannot convert it, when memory runs short,
// and when nothing is left. The replacement is cut at its first zero byte.
extern "C" HostString RemoveHTMLTagsWithQLX(HostString AsciiTextWithTags, HostString Replacement) {
    if (AsciiTextWithTags == nullptr) return nullptr;
    HostString t = REALConvertString(AsciiTextWithTags, EncodingUTF8);
    // Converted even when nil: what the host makes of a nil string is its own affair.
    HostString r = REALConvertString(Replacement, EncodingUTF8);
    if (t == nullptr) {
        if (r != nullptr) REALUnlockString(r);
        return nullptr;
    }
    int32_t length = HostStringLength(t);
    if (length < 0) length = 0;
    const unsigned char *replacement = HostStringData(r);
    int32_t replacementLength = HostStringLength(r) > 0 ? HostStringLength(r) : 0;
    const void *zero = memchr(replacement, 0, static_cast<size_t>(replacementLength));
    if (zero != nullptr) replacementLength = static_cast<int32_t>(static_cast<const unsigned char *>(zero) - replacement);

    // Without a replacement longer than a byte the output fits and the block never grows.
    ByteBuffer buffer;
    if (!ByteBufferInit(&buffer, static_cast<int64_t>(length) + 10)) {
        REALUnlockString(t);
        if (r != nullptr) REALUnlockString(r);
        return nullptr;
    }
    StripTags(HostStringData(t), length, replacement, replacementLength, &buffer);
    REALUnlockString(t);
    if (r != nullptr) REALUnlockString(r);
    return ByteBufferFinish(&buffer);
}

extern "C" HostString RemoveHTMLTagsQLX(HostString AsciiTextWithTags) {
    return RemoveHTMLTagsWithQLX(AsciiTextWithTags, nullptr);
}
