// HexstringQLX: a string's bytes as a hex dump in the caller's layout. The digits are
// cut into groups of hexlen digits (a count of digits, so an odd hexlen splits bytes
// across groups), linelen groups make a line, and every line, the last one too, has the
// full layout: the last line's places beyond the input take the filler text, repeated
// from its first byte.
//
// The digits and the filler go first into one padded text, so that every group is one
// run copied from it. Only the filler that the last line reads is laid out: the bytes
// read are the same as if the filler were repeated over a whole line, without a block
// that grows with the filler's length times the line's.
//
// A zero byte in any of the texts ends the result where it is first written, as it would
// end a C text.
#include <cstring>

#include "frame/hex_digits.h"
#include "hex/hex.h"
#include "platform/heap.h"

namespace {

struct Text {
    const unsigned char *bytes;
    size_t length;
};

Text TextOf(HostString s) {
    const int32_t n = HostStringLength(s);
    return {HostStringData(s), n > 0 ? static_cast<size_t>(n) : 0};
}

// Copies n bytes and returns the end. The runs of a dump are mostly a few bytes long, and
// a copy of a known small size is a move or two where a call of memcpy costs more than
// the copy.
inline unsigned char *CopyRun(unsigned char *out, const unsigned char *from, size_t n) {
    switch (n) {
        case 0: break;
        case 1: out[0] = from[0]; break;
        case 2: memcpy(out, from, 2); break;
        case 3: memcpy(out, from, 3); break;
        case 4: memcpy(out, from, 4); break;
        case 8: memcpy(out, from, 8); break;
        default: memcpy(out, from, n); break;
    }
    return out + n;
}

unsigned char *Put(unsigned char *out, const Text &t) { return CopyRun(out, t.bytes, t.length); }

// The digits of the n input bytes, then filler bytes up to padLength, repeated from the
// filler's first byte.
void FillPaddedDigits(unsigned char *padded, size_t padLength, const unsigned char *input, size_t n,
                      const Text &filler) {
    for (size_t i = 0; i < n; ++i) WriteHexByte(padded + 2 * i, input[i]);
    for (size_t at = 2 * n; at < padLength;) {
        const size_t run = filler.length < padLength - at ? filler.length : padLength - at;
        memcpy(padded + at, filler.bytes, run);
        at += run;
    }
}

}  // namespace

// The dump tagged ASCII, or nil: for nil or empty input, a hexlen or linelen below 1, a
// zero byte at the very start (in linestart), a dump longer than the host's signed
// 32-bit length, or a block that cannot be had. A nil or empty filler is "0"; the other
// texts, nil or empty, write nothing.
extern "C" HostString HexstringQLX(HostString input, int32_t hexlen, int32_t linelen, HostString linestart,
                                   HostString lineend, HostString spacer, HostString filler) {
    if (hexlen < 1 || linelen < 1 || input == nullptr || HostStringLength(input) <= 0) return nullptr;
    static const unsigned char kDefaultFiller = '0';
    const size_t n = static_cast<size_t>(HostStringLength(input));
    const Text start = TextOf(linestart), end = TextOf(lineend), space = TextOf(spacer);
    Text fill = TextOf(filler);
    if (fill.length == 0) fill = {&kDefaultFiller, 1};

    // Every line holds at least its G digit places, so a G beyond the host's limit is
    // already too long; below it, nothing here can overflow 64 bits.
    const int64_t digits = 2 * static_cast<int64_t>(n);
    const int64_t places = static_cast<int64_t>(hexlen) * linelen;
    if (places > INT32_MAX) return nullptr;
    const int64_t lines = (digits + places - 1) / places;
    const int64_t lineLength = static_cast<int64_t>(start.length) + places +
                               static_cast<int64_t>(space.length) * (linelen - 1) +
                               static_cast<int64_t>(end.length);
    if (lineLength > INT32_MAX) return nullptr;
    const int64_t total = lines * lineLength;
    if (total > INT32_MAX) return nullptr;
    const int64_t padLength = lines * places;

    auto *padded = static_cast<unsigned char *>(HeapCalloc(static_cast<size_t>(padLength), 1));
    if (padded == nullptr) return nullptr;
    // One byte more, zero, as a C text would end.
    auto *out = static_cast<unsigned char *>(HeapCalloc(static_cast<size_t>(total) + 1, 1));
    if (out == nullptr) {
        HeapFree(padded);
        return nullptr;
    }
    FillPaddedDigits(padded, static_cast<size_t>(padLength), HostStringData(input), n, fill);

    const size_t group = static_cast<size_t>(hexlen);
    const unsigned char *r = padded;
    unsigned char *w = out;
    for (int64_t line = 0; line < lines; ++line) {
        w = Put(w, start);
        for (int32_t g = 0; g < linelen; ++g) {
            if (g > 0) w = Put(w, space);
            w = CopyRun(w, r, group);
            r += group;
        }
        w = Put(w, end);
    }

    const void *zero = memchr(out, 0, static_cast<size_t>(total));
    const int64_t length = zero != nullptr ? static_cast<const unsigned char *>(zero) - out : total;
    HostString result = MakeHostString(out, static_cast<int32_t>(length), EncodingASCII);
    HeapFree(out);
    HeapFree(padded);
    return result;
}
