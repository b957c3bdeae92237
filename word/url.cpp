// The word form of the URL coders: ordinary integers, correct in either byte order. The
// encoder stores each byte's packed entry whole and moves by its length, with no branch
// on the text; the decoder copies a word at a time up to the first byte that needs work.
#include <cstring>

#include "frame/word.h"
#include "transfer/url_codec.h"
#include "transfer/url_forms.h"

namespace {

// The entries packed for the word form: one 32-bit load gives the text in its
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

}  // namespace

size_t UrlEncodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const uint32_t *e = (form ? kUrlPackedForm : kUrlPackedPlain).entry;
    unsigned char *w = out;
    // Every entry is stored whole and the write position moves by its length, so no
    // branch depends on the bytes; four at a time, their offsets summed apart from the
    // stores. On 32-bit x86 two at a time: four entries and their offsets do not fit in
    // its registers, and the spills made the loop slower than the plain one.
    size_t i = 0;
#if defined(__i386__)
    for (; n - i >= 2; i += 2) {
        uint32_t a = e[in[i]], b = e[in[i + 1]];
        size_t ab = PackedLength(a);
        memcpy(w, &a, 4);
        memcpy(w + ab, &b, 4);
        w += ab + PackedLength(b);
    }
#endif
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

size_t UrlDecodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    const unsigned char plus = form ? ' ' : '+';
    // Outside form mode a '+' stays as it is, so only '%' needs work.
    const unsigned char plusSign = form ? '+' : '%';
    unsigned char *w = out;
    size_t i = 0;
    // A word at a time is stored whole and the position moves to the first byte that
    // needs work. Two more bytes must remain, so that an escape at the word's last byte
    // has both digits in the input; the output never runs ahead of the input, so a word
    // always fits.
    while (n - i >= kWordBytes + 2) {
        const Word x = LoadBytes<Word>(in + i);
        const Word flags = EqualBytes(x, '%') | EqualBytes(x, plusSign);
        StoreBytes(w, x);
        if (flags == 0) {
            w += kWordBytes;
            i += kWordBytes;
            continue;
        }
        unsigned k = FirstFlagged(flags);
        w += k;
        i += k;
        UrlDecodeOne(in, &i, plus, &w);
    }
    return UrlDecodeTail(in, i, n, form, w, out);
}

const UrlBytesForm kUrlDecodeWord = UrlDecodeBytesWord;
const UrlBytesForm kUrlEncodeWord = UrlEncodeBytesWord;
