// Stripping mark-up by its brackets alone: no tag names, quoting or comments. The text
// is scanned as UTF-8, where the bytes of '<' and '>' never occur inside a multi-byte
// character, so everything outside ASCII passes through intact.
#include <cstring>

#include "frame/buffers.h"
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

namespace {

// The position of the first '<' or '>' at or after i, or length.
int32_t NextBracket(const unsigned char *text, int32_t i, int32_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    auto hasZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    while (length - i >= 8) {
        uint64_t x;
        memcpy(&x, text + i, 8);
        if (hasZero(x ^ ('<' * kOnes)) || hasZero(x ^ ('>' * kOnes))) break;
        i += 8;
    }
    while (i < length && text[i] != '<' && text[i] != '>') ++i;
    return i;
}

}  // namespace

// The same by runs: text between tags goes over whole, found with memchr, and the bytes
// of a tag between brackets are counted and replaced in as few appends as they fill.
void StripTags(const unsigned char *text, int32_t length, const unsigned char *replacement, int32_t replacementLength,
               ByteBuffer *buffer) {
    // The replacement repeated, so that a run of tag bytes is a few appends.
    unsigned char repeated[512];
    int32_t perAppend = 0;
    if (replacementLength > 0 && replacementLength <= static_cast<int32_t>(sizeof repeated) / 2) {
        perAppend = static_cast<int32_t>(sizeof repeated) / replacementLength;
        for (int32_t k = 0; k < perAppend; ++k) memcpy(repeated + k * replacementLength, replacement, static_cast<size_t>(replacementLength));
    }
    int64_t level = 0;
    int32_t i = 0;
    while (i < length) {
        if (level == 0) {
            const void *open = memchr(text + i, '<', static_cast<size_t>(length - i));
            int32_t end = open ? static_cast<int32_t>(static_cast<const unsigned char *>(open) - text) : length;
            ByteBufferAppend(buffer, text + i, end - i);
            if (end == length) return;
            level = 1;
            i = end + 1;
            continue;
        }
        int32_t end = NextBracket(text, i, length);
        int32_t replaced = end - i;
        if (replacementLength > 0) {
            if (perAppend > 0) {
                while (replaced > 0) {
                    int32_t k = replaced < perAppend ? replaced : perAppend;
                    ByteBufferAppend(buffer, repeated, k * replacementLength);
                    replaced -= k;
                }
            } else {
                for (; replaced > 0; --replaced) ByteBufferAppend(buffer, replacement, replacementLength);
            }
        }
        if (end == length) return;
        level += text[end] == '<' ? 1 : -1;
        i = end + 1;
    }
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
