// URL encoding and decoding of byte strings. No character set is involved: the encoder
// writes every byte outside a small set of ASCII characters as '%' and two upper-case
// hex digits, so its result is pure ASCII; the decoder gives plain bytes tagged Unknown.
// Bit 0 of options selects the form convention (space as '+', plus sign as "%2B") in
// both directions.
//
// This file keeps the plain forms, which state the behaviour a byte at a time, and the
// registered functions; word/, sse2/ and avx2/ hold the faster forms.
#include <cstring>

#include "frame/cpu.h"
#include "frame/hex_digits.h"
#include "frame/result_scratch.h"
#include "transfer/transfer.h"
#include "transfer/url_codec.h"
#include "transfer/url_forms.h"

size_t UrlEncodeBytesPlain(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const UrlEscapeEntries &table = UrlEscapeTable(form);
    unsigned char *w = out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = in[i];
        if (c < 0x80) {
            const UrlEscapeEntry &e = table.entry[c];
            memcpy(w, e.text, sizeof e.text);
            w += e.length;
        } else {
            w[0] = '%';
            w[1] = static_cast<unsigned char>(kHexDigits[c >> 4]);
            w[2] = static_cast<unsigned char>(kHexDigits[c & 15]);
            w += 3;
        }
    }
    return static_cast<size_t>(w - out);
}

size_t UrlDecodeBytesPlain(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    unsigned char *w = out;
    size_t i = 0;
    while (i < n) {
        unsigned char b = in[i];
        if (b == '%') {
            // Counted from the end, so that a '%' near the largest length cannot overflow.
            unsigned high = n - i > 1 ? kUrlDigitValues.value[in[i + 1]] : 0;
            unsigned low = n - i > 2 ? kUrlDigitValues.value[in[i + 2]] : 0;
            *w++ = static_cast<unsigned char>(16 * high + low);
            i = n - i > 3 ? i + 3 : n;
        } else if (b == '+') {
            *w++ = form ? ' ' : '+';
            ++i;
        } else {
            // Everything else goes over in runs.
            size_t start = i;
            while (i < n && in[i] != '%' && in[i] != '+') ++i;
            memcpy(w, in + start, i - start);
            w += i - start;
        }
    }
    return static_cast<size_t>(w - out);
}

// The rest of the input, from i, once fewer than the vector forms need remain: while two
// bytes follow, both digits can be read whatever the byte is, so the byte written and
// the step are chosen without a branch on the text.
size_t UrlDecodeTail(const unsigned char *in, size_t i, size_t n, bool form, unsigned char *w, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    while (n - i > 2) {
        unsigned char b = in[i];
        unsigned char escaped =
            static_cast<unsigned char>(16 * kUrlDigitValues.value[in[i + 1]] + kUrlDigitValues.value[in[i + 2]]);
        unsigned char plain = b == '+' ? plus : b;
        bool percent = b == '%';
        *w++ = percent ? escaped : plain;
        i += percent ? 3 : 1;
    }
    return static_cast<size_t>(w - out) + UrlDecodeBytesPlain(in + i, n - i, form, w);
}

const UrlBytesForm kUrlDecodePlain = UrlDecodeBytesPlain;
const UrlBytesForm kUrlEncodePlain = UrlEncodeBytesPlain;

UrlBytesForm UrlDecodeBytesFor(Isa isa) { return *KernelsFor(isa).decodeUrl; }
UrlBytesForm UrlEncodeBytesFor(Isa isa) { return *KernelsFor(isa).encodeUrl; }

size_t UrlDecodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    return (*Kernels().decodeUrl)(in, n, form, out);
}

size_t UrlEncodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    return (*Kernels().encodeUrl)(in, n, form, out);
}

namespace {

// Nil for a nil or empty s; the result is tagged ASCII.
HostString UrlEncode(HostString s, int32_t options) {
    if (s == nullptr) return nullptr;
    bool form = (options & 1) != 0;
    int32_t n = HostStringLength(s);
    if (n <= 0) return nullptr;
    // The bound leaves room past 3 bytes a byte, so each entry is copied whole; the
    // scratch is written before it is read, so it is not filled first.
    int64_t bound = 3 * static_cast<int64_t>(n) + 10;
    if (bound > INT32_MAX) return nullptr;
    const ResultScratch scratch(static_cast<size_t>(bound));
    unsigned char *out = scratch.bytes();
    if (out == nullptr) return nullptr;
    size_t written = UrlEncodeBytes(HostStringData(s), static_cast<size_t>(n), form, out);
    return MakeHostString(out, static_cast<int32_t>(written), EncodingASCII);
}

// Lenient: a '%' always takes itself and the next two positions, whatever they hold; a
// digit that is not hex, or lies past the end, counts as 0 and is never read. Nil for a
// nil or empty s; the result is tagged Unknown.
HostString UrlDecode(HostString s, int32_t options) {
    if (s == nullptr) return nullptr;
    bool form = (options & 1) != 0;
    int32_t n = HostStringLength(s);
    if (n <= 0) return nullptr;
    const ResultScratch scratch(static_cast<size_t>(n));
    unsigned char *out = scratch.bytes();
    if (out == nullptr) return nullptr;
    size_t written = UrlDecodeBytes(HostStringData(s), static_cast<size_t>(n), form, out);
    return MakeHostString(out, static_cast<int32_t>(written), EncodingUnknown);
}

}  // namespace

extern "C" HostString EncodingToURL2QLX(HostString s, int32_t options) { return UrlEncode(s, options); }
extern "C" HostString EncodingToURL1QLX(HostString s) { return EncodingToURL2QLX(s, 0); }
extern "C" HostString DecodingFromURL2QLX(HostString s, int32_t options) { return UrlDecode(s, options); }
extern "C" HostString DecodingFromURL1QLX(HostString s) { return DecodingFromURL2QLX(s, 0); }
