// URL encoding and decoding of byte strings. No character set is involved: the encoder
// writes every byte outside a small set of ASCII characters as '%' and two upper-case
// hex digits, so its result is pure ASCII; the decoder gives plain bytes tagged Unknown.
// Bit 0 of options selects the form convention (space as '+', plus sign as "%2B") in
// both directions.
#include <cstring>

#include "frame/hex_digits.h"
#include "platform/heap.h"
#include "transfer/transfer.h"

namespace {

// One entry per byte below 0x80: the NUL-terminated text the encoder writes for it.
struct UrlEscapeEntry {
    char text[4];
    int32_t length;  // 1 or 3
};

struct UrlEscapeEntries {
    UrlEscapeEntry entry[128];
};

constexpr bool UrlIsUnescaped(int c) {
    return c == '!' || c == '*' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr UrlEscapeEntry Literal(char c) { return {{c, 0, 0, 0}, 1}; }
constexpr UrlEscapeEntry Escape(int c) { return {{'%', kHexDigits[c >> 4], kHexDigits[c & 15], 0}, 3}; }

// The entries with the form convention off (the space escaped, the plus sign literal)
// or on (the space as '+', the plus sign escaped). Each call picks one from its options
// bit, so no call sees another's choice, from this thread or any other.
constexpr UrlEscapeEntries BuildUrlEscapeTable(bool form) {
    UrlEscapeEntries table{};
    for (int c = 0; c < 128; ++c) table.entry[c] = UrlIsUnescaped(c) ? Literal(static_cast<char>(c)) : Escape(c);
    table.entry[0x20] = form ? Literal('+') : Escape(0x20);
    table.entry[0x2B] = form ? Escape(0x2B) : Literal('+');
    return table;
}

constexpr int CountLiterals(const UrlEscapeEntries &table) {
    int n = 0;
    for (const UrlEscapeEntry &e : table.entry) n += e.length == 1 ? 1 : 0;
    return n;
}

constexpr UrlEscapeEntries kUrlEscapePlain = BuildUrlEscapeTable(false);
constexpr UrlEscapeEntries kUrlEscapeForm = BuildUrlEscapeTable(true);
static_assert(sizeof kUrlEscapePlain.entry / sizeof kUrlEscapePlain.entry[0] == 128);
static_assert(CountLiterals(kUrlEscapePlain) == 69, "68 unescaped characters and the plus sign");
static_assert(CountLiterals(kUrlEscapeForm) == 69, "68 unescaped characters and the space");

const UrlEscapeEntries &UrlEscapeTable(int32_t options) { return (options & 1) != 0 ? kUrlEscapeForm : kUrlEscapePlain; }

// Digit values for decoding: anything that is not a hex digit counts as 0.
constexpr HexValueTable kUrlDigitValues = MakeHexValueTable(0);

// Nil for a nil or empty s; the result is tagged ASCII.
HostString UrlEncode(HostString s, int32_t options) {
    if (s == nullptr) return nullptr;
    const UrlEscapeEntries &table = UrlEscapeTable(options);
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    // The bound leaves room past 3 bytes a byte, so each entry is copied whole.
    int64_t bound = 3 * static_cast<int64_t>(n) + 10;
    if (bound > INT32_MAX) return nullptr;
    unsigned char *out = static_cast<unsigned char *>(HeapCalloc(static_cast<size_t>(bound), 1));
    if (out == nullptr) return nullptr;
    // The block comes before the empty test so that every non-nil s makes the same heap
    // requests, one block and its release, whatever its length; an empty s gives nil
    // after them, as a refused block does.
    if (n == 0) {
        HeapFree(out);
        return nullptr;
    }
    const unsigned char *in = HostStringData(s);
    unsigned char *w = out;
    for (int32_t i = 0; i < n; ++i) {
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
    HostString result = MakeHostString(out, static_cast<int32_t>(w - out), EncodingASCII);
    HeapFree(out);
    return result;
}

// Lenient: a '%' always takes itself and the next two positions, whatever they hold; a
// digit that is not hex, or lies past the end, counts as 0 and is never read. Nil for a
// nil or empty s; the result is tagged Unknown.
HostString UrlDecode(HostString s, int32_t options) {
    if (s == nullptr) return nullptr;
    bool form = (options & 1) != 0;
    int32_t n = HostStringLength(s);
    if (n <= 0) return nullptr;
    unsigned char *out = static_cast<unsigned char *>(HeapCalloc(static_cast<size_t>(n), 1));
    if (out == nullptr) return nullptr;
    const unsigned char *in = HostStringData(s);
    unsigned char *w = out;
    int32_t i = 0;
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
            int32_t start = i;
            while (i < n && in[i] != '%' && in[i] != '+') ++i;
            memcpy(w, in + start, static_cast<size_t>(i - start));
            w += i - start;
        }
    }
    HostString result = MakeHostString(out, static_cast<int32_t>(w - out), EncodingUnknown);
    HeapFree(out);
    return result;
}

}  // namespace

extern "C" HostString EncodingToURL2QLX(HostString s, int32_t options) { return UrlEncode(s, options); }
extern "C" HostString EncodingToURL1QLX(HostString s) { return EncodingToURL2QLX(s, 0); }
extern "C" HostString DecodingFromURL2QLX(HostString s, int32_t options) { return UrlDecode(s, options); }
extern "C" HostString DecodingFromURL1QLX(HostString s) { return DecodingFromURL2QLX(s, 0); }
