// URL encoding and decoding of byte strings. No character set is involved: the encoder
// writes every byte outside a small set of ASCII characters as '%' and two upper-case
// hex digits, so its result is pure ASCII; the decoder gives plain bytes tagged Unknown.
// Bit 0 of options selects the form convention (space as '+', plus sign as "%2B") in
// both directions.
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "frame/cpu.h"
#include "frame/hex_digits.h"
#include "platform/heap.h"
#include "transfer/transfer.h"
#include "transfer/url_codec.h"

namespace {

// The NUL-padded text the encoder writes for a byte, copied whole.
struct UrlEscapeEntry {
    char text[4];
    int32_t length;  // 1 or 3
};

struct UrlEscapeEntries {
    UrlEscapeEntry entry[256];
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
//
// Every byte has an entry, those from 0x80 up included, so that no byte is tested
// before its entry is read: a test at 0x80 mispredicts on binary data.
constexpr UrlEscapeEntries BuildUrlEscapeTable(bool form) {
    UrlEscapeEntries table{};
    for (int c = 0; c < 256; ++c) table.entry[c] = UrlIsUnescaped(c) ? Literal(static_cast<char>(c)) : Escape(c);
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
static_assert(sizeof kUrlEscapePlain.entry / sizeof kUrlEscapePlain.entry[0] == 256);
static_assert(CountLiterals(kUrlEscapePlain) == 69, "68 unescaped characters and the plus sign");
static_assert(CountLiterals(kUrlEscapeForm) == 69, "68 unescaped characters and the space");

const UrlEscapeEntries &UrlEscapeTable(bool form) { return form ? kUrlEscapeForm : kUrlEscapePlain; }

// The same entries packed for the fast encoder: one 32-bit load gives the text in its
// first three bytes in memory order and the length in the fourth, so storing the word
// writes the text and a byte past it that the next entry overwrites (or that lies past
// the output, within the bound).
struct UrlPackedEntries {
    uint32_t entry[256];
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint32_t Pack(const UrlEscapeEntry &e) {
    return static_cast<uint32_t>(static_cast<unsigned char>(e.text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[2])) << 8 | static_cast<uint32_t>(e.length);
}
constexpr size_t PackedLength(uint32_t packed) { return packed & 0xFF; }
#else
constexpr uint32_t Pack(const UrlEscapeEntry &e) {
    return static_cast<uint32_t>(static_cast<unsigned char>(e.text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(e.text[2])) << 16 | static_cast<uint32_t>(e.length) << 24;
}
constexpr size_t PackedLength(uint32_t packed) { return packed >> 24; }
#endif

constexpr UrlPackedEntries PackTable(const UrlEscapeEntries &table) {
    UrlPackedEntries packed{};
    for (int c = 0; c < 256; ++c) packed.entry[c] = Pack(table.entry[c]);
    return packed;
}

constexpr UrlPackedEntries kUrlPackedPlain = PackTable(kUrlEscapePlain);
constexpr UrlPackedEntries kUrlPackedForm = PackTable(kUrlEscapeForm);
static_assert(PackedLength(kUrlPackedPlain.entry[0x20]) == 3 && PackedLength(kUrlPackedForm.entry[0x20]) == 1,
              "a space is %20 in plain text and '+' in a form");

// Digit values for decoding: anything that is not a hex digit counts as 0.
constexpr HexValueTable kUrlDigitValues = MakeHexValueTable(0);

}  // namespace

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

size_t UrlEncodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const uint32_t *e = (form ? kUrlPackedForm : kUrlPackedPlain).entry;
    unsigned char *w = out;
    // Every entry is stored whole and the write position moves by its length, so no
    // branch depends on the bytes; four at a time, their offsets summed apart from the
    // stores.
    size_t i = 0;
    for (; n - i >= 4; i += 4) {
        uint32_t a = e[in[i]], b = e[in[i + 1]], c = e[in[i + 2]], d = e[in[i + 3]];
        size_t ab = PackedLength(a), ac = ab + PackedLength(b), ad = ac + PackedLength(c);
        memcpy(w, &a, 4);
        memcpy(w + ab, &b, 4);
        memcpy(w + ac, &c, 4);
        memcpy(w + ad, &d, 4);
        w += ad + PackedLength(d);
    }
    for (; i < n; ++i) {
        uint32_t a = e[in[i]];
        memcpy(w, &a, 4);
        w += PackedLength(a);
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

namespace {

constexpr uint64_t kLowSevens = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of each byte of v that is zero, and no other bit: no carry crosses a byte,
// so the flags are exact in either byte order.
constexpr uint64_t ZeroByteFlags(uint64_t v) { return ~(((v & kLowSevens) + kLowSevens) | v | kLowSevens); }

// The index, in memory order, of the first flagged byte of a word read with memcpy.
inline unsigned FirstFlagged(uint64_t flags) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<unsigned>(__builtin_clzll(flags)) >> 3;
#else
    return static_cast<unsigned>(__builtin_ctzll(flags)) >> 3;
#endif
}

}  // namespace

namespace {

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

// Decodes the byte at i, a '%' or (in form mode) a '+', without a branch on the text; at
// least two bytes follow it.
inline void UrlDecodeOne(const unsigned char *in, size_t *i, unsigned char plus, unsigned char **w) {
    bool percent = in[*i] == '%';
    unsigned char escaped =
        static_cast<unsigned char>(16 * kUrlDigitValues.value[in[*i + 1]] + kUrlDigitValues.value[in[*i + 2]]);
    *(*w)++ = percent ? escaped : plus;
    *i += percent ? 3 : 1;
}

}  // namespace

size_t UrlDecodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    // Outside form mode a '+' stays as it is, so only '%' needs work.
    const uint64_t plusPattern = (form ? '+' : '%') * 0x0101010101010101ULL;
    const uint64_t percentPattern = '%' * 0x0101010101010101ULL;
    unsigned char *w = out;
    size_t i = 0;
    // Eight bytes at a time are stored whole and the position moves to the first byte
    // that needs work. Ten bytes must remain, so that an escape at the eighth byte has
    // both digits in the input; the output never runs ahead of the input, so eight bytes
    // always fit.
    while (n - i >= 10) {
        uint64_t x;
        memcpy(&x, in + i, 8);
        uint64_t flags = ZeroByteFlags(x ^ percentPattern) | ZeroByteFlags(x ^ plusPattern);
        memcpy(w, &x, 8);
        if (flags == 0) {
            w += 8;
            i += 8;
            continue;
        }
        unsigned k = FirstFlagged(flags);
        w += k;
        i += k;
        UrlDecodeOne(in, &i, plus, &w);
    }
    return UrlDecodeTail(in, i, n, form, w, out);
}

#if defined(__SSE2__)
size_t UrlDecodeBytesSse2(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    const __m128i percent = _mm_set1_epi8('%'), plusSign = _mm_set1_epi8(form ? '+' : '%');
    unsigned char *w = out;
    size_t i = 0;
    // As the word form, sixteen bytes at a time; eighteen must remain.
    while (n - i >= 18) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, plusSign))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), v);
        if (mask == 0) {
            w += 16;
            i += 16;
            continue;
        }
        unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        w += k;
        i += k;
        UrlDecodeOne(in, &i, plus, &w);
    }
    return UrlDecodeTail(in, i, n, form, w, out);
}
#endif

#if defined(RBSTRINGS_HAVE_SSE2)
namespace {

// For each 8-bit mask of bytes to keep, the byte shuffle that gathers them to the front
// in order, and how many there are.
struct UrlCompactTable {
    uint64_t shuffle[256];
    uint8_t count[256];
};

constexpr UrlCompactTable BuildUrlCompactTable() {
    UrlCompactTable t{};
    for (unsigned keep = 0; keep < 256; ++keep) {
        uint64_t shuffle = 0;
        unsigned k = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if ((keep >> b & 1) != 0) shuffle |= static_cast<uint64_t>(b) << (8 * k++);
        }
        t.shuffle[keep] = shuffle;
        t.count[keep] = static_cast<uint8_t>(k);
    }
    return t;
}

constexpr UrlCompactTable kUrlCompact = BuildUrlCompactTable();

// The value of each byte as a hex digit, 0 where it is none, as kUrlDigitValues gives.
RBSTRINGS_TARGET_AVX2 inline __m128i HexDigitValues(__m128i v) {
    __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(5)), l);
    return _mm_or_si128(_mm_and_si128(isDigit, d), _mm_and_si128(isLetter, _mm_add_epi8(l, _mm_set1_epi8(10))));
}

}  // namespace

RBSTRINGS_TARGET_AVX2 size_t UrlDecodeBytesAvx2(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i plusFrom = _mm_set1_epi8('+'), plusTo = _mm_set1_epi8(static_cast<char>(plus));
    unsigned char *w = out;
    size_t i = 0;
    // Every window of sixteen bytes decodes whole: each '%' takes the value of the two
    // bytes after it, those two are dropped and the rest gathered with a shuffle. A '%'
    // in the last two places has its digits in the next window, which skips them, so
    // the windows follow each other at a fixed step and no load waits on the text.
    // Eighteen bytes must remain, so that every digit lies in the input; a '%' among the
    // digits of another is decoded a byte at a time, as the tail does.
    unsigned skip = 0;
    while (n - i >= 18) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        __m128i high = HexDigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 1)));
        __m128i low = HexDigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 2)));
        __m128i isPercent = _mm_cmpeq_epi8(v, percent);
        unsigned skipped = (1u << skip) - 1;
        unsigned escapes = static_cast<unsigned>(_mm_movemask_epi8(isPercent)) & ~skipped;
        unsigned digits = (escapes << 1 | escapes << 2) | skipped;
        if ((escapes & digits) != 0) {
            size_t p = i + skip, end = i + 16;
            while (p < end) {
                unsigned char b = in[p];
                unsigned char escaped = static_cast<unsigned char>(16 * kUrlDigitValues.value[in[p + 1]] +
                                                                   kUrlDigitValues.value[in[p + 2]]);
                bool isEscape = b == '%';
                *w++ = isEscape ? escaped : b == '+' ? plus : b;
                p += isEscape ? 3 : 1;
            }
            skip = static_cast<unsigned>(p - end);
            i = end;
            continue;
        }
        // Digit values are at most 15, so the shift moves no bit across a byte.
        __m128i escaped = _mm_or_si128(_mm_slli_epi16(high, 4), low);
        __m128i plain = _mm_blendv_epi8(v, plusTo, _mm_cmpeq_epi8(v, plusFrom));
        __m128i decoded = _mm_blendv_epi8(plain, escaped, isPercent);
        unsigned keep = ~digits & 0xFFFF;
        unsigned keepLow = keep & 0xFF, keepHigh = keep >> 8;
        __m128i lowHalf =
            _mm_shuffle_epi8(decoded, _mm_cvtsi64_si128(static_cast<long long>(kUrlCompact.shuffle[keepLow])));
        __m128i highHalf = _mm_shuffle_epi8(_mm_srli_si128(decoded, 8),
                                            _mm_cvtsi64_si128(static_cast<long long>(kUrlCompact.shuffle[keepHigh])));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), lowHalf);
        w += kUrlCompact.count[keepLow];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), highHalf);
        w += kUrlCompact.count[keepHigh];
        skip = (escapes >> 14 & 1) + 2 * (escapes >> 15 & 1);
        i += 16;
    }
    return UrlDecodeTail(in, i + skip, n, form, w, out);
}

namespace {

struct UrlDecodeKernels {
    size_t (*decode)(const unsigned char *, size_t, bool, unsigned char *);
};

constexpr UrlDecodeKernels kUrlDecodePlain = {UrlDecodeBytesPlain};
constexpr UrlDecodeKernels kUrlDecodeWord = {UrlDecodeBytesWord};
constexpr UrlDecodeKernels kUrlDecodeSse2 = {UrlDecodeBytesSse2};
constexpr UrlDecodeKernels kUrlDecodeAvx2 = {UrlDecodeBytesAvx2};

const UrlDecodeKernels &UrlDecodeKernelsFor(Isa isa) {
    return *IsaPick(isa, &kUrlDecodePlain, &kUrlDecodeWord, RBSTRINGS_IF_SSE2(&kUrlDecodeSse2),
                    RBSTRINGS_IF_SSE2(&kUrlDecodeAvx2));
}

}  // namespace

size_t UrlDecodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    return IsaChosen<UrlDecodeKernels, UrlDecodeKernelsFor>().decode(in, n, form, out);
}
#else
size_t UrlDecodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out) {
#if defined(__SSE2__)
    return UrlDecodeBytesSse2(in, n, form, out);
#else
    return UrlDecodeBytesWord(in, n, form, out);
#endif
}
#endif

namespace {

// Nil for a nil or empty s; the result is tagged ASCII.
HostString UrlEncode(HostString s, int32_t options) {
    if (s == nullptr) return nullptr;
    bool form = (options & 1) != 0;
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    // The bound leaves room past 3 bytes a byte, so each entry is copied whole; the block
    // is written before it is read, so it is not filled first.
    int64_t bound = 3 * static_cast<int64_t>(n) + 10;
    if (bound > INT32_MAX) return nullptr;
    unsigned char *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(bound)));
    if (out == nullptr) return nullptr;
    // The block comes before the empty test so that every non-nil s makes the same heap
    // requests, one block and its release, whatever its length; an empty s gives nil
    // after them, as a refused block does.
    if (n == 0) {
        HeapFree(out);
        return nullptr;
    }
    size_t written = UrlEncodeBytes(HostStringData(s), static_cast<size_t>(n), form, out);
    HostString result = MakeHostString(out, static_cast<int32_t>(written), EncodingASCII);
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
    unsigned char *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(n)));
    if (out == nullptr) return nullptr;
    size_t written = UrlDecodeBytes(HostStringData(s), static_cast<size_t>(n), form, out);
    HostString result = MakeHostString(out, static_cast<int32_t>(written), EncodingUnknown);
    HeapFree(out);
    return result;
}

}  // namespace

extern "C" HostString EncodingToURL2QLX(HostString s, int32_t options) { return UrlEncode(s, options); }
extern "C" HostString EncodingToURL1QLX(HostString s) { return EncodingToURL2QLX(s, 0); }
extern "C" HostString DecodingFromURL2QLX(HostString s, int32_t options) { return UrlDecode(s, options); }
extern "C" HostString DecodingFromURL1QLX(HostString s) { return DecodingFromURL2QLX(s, 0); }
