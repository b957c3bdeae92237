// Stripping mark-up by its brackets alone: no tag names, quoting or comments. The text
// is scanned as UTF-8, where the bytes of '<' and '>' never occur inside a multi-byte
// character, so everything outside ASCII passes through intact.
#include <cstring>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "frame/host.h"
#include "frame/result_scratch.h"
#include "html/html.h"
#include "html/tag_strip.h"

namespace {

struct IntoBuffer {
    ByteBuffer *buffer;
    void Byte(unsigned char b) { ByteBufferAppendByte(buffer, b); }
    void Bytes(const unsigned char *p, int32_t n) { ByteBufferAppend(buffer, p, n); }
};

}  // namespace

void StripTagsPlain(const unsigned char *text, int32_t length, const unsigned char *replacement,
                    int32_t replacementLength, ByteBuffer *buffer) {
    IntoBuffer out{buffer};
    StripEach(text, length, replacement, replacementLength, out);
}

size_t StripTagsPlainInto(const unsigned char *text, int32_t length, const unsigned char *replacement,
                          int32_t replacementLength, unsigned char *out) {
    IntoMemory into{out, 0};
    StripEach(text, length, replacement, replacementLength, into);
    return into.used;
}

const TagStripKernels kStripPlain = {StripTagsPlain, StripTagsPlainInto};

const TagStripKernels &StripTagsFor(Isa isa) { return *KernelsFor(isa).stripTags; }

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

    // A short result, with the room a fast form's stores need, on the stack (see
    // frame/result_scratch.h).
    if (StripRoom(length, replacementLength) <= static_cast<int64_t>(kShortResult)) {
        unsigned char out[kShortResult];
        const size_t written = Kernels().stripTags->into(HostStringData(t), length, replacement, replacementLength, out);
        REALUnlockString(t);
        if (r != nullptr) REALUnlockString(r);
        return MakeHostString(out, static_cast<int32_t>(written), EncodingUTF8);
    }
    // Without a replacement longer than a byte the output fits and the block never grows.
    ByteBuffer buffer;
    if (!ByteBufferInit(&buffer, static_cast<int64_t>(length) + 10)) {
        REALUnlockString(t);
        if (r != nullptr) REALUnlockString(r);
        return nullptr;
    }
    Kernels().stripTags->strip(HostStringData(t), length, replacement, replacementLength, &buffer);
    REALUnlockString(t);
    if (r != nullptr) REALUnlockString(r);
    return ByteBufferFinish(&buffer);
}

extern "C" HostString RemoveHTMLTagsQLX(HostString AsciiTextWithTags) {
    return RemoveHTMLTagsWithQLX(AsciiTextWithTags, nullptr);
}
