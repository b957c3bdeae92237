// The word form of the URL coders: ordinary integers, correct in either byte order. The
// encoder stores each byte's packed entry whole and moves by its length, with no branch
// on the text; the decoder copies a word at a time up to the first byte that needs work.
#include <cstring>

#include "frame/word.h"
#include "transfer/url_codec.h"
#include "transfer/url_forms.h"

size_t UrlEncodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out) {
    return UrlEncodeWithEntries(in, n, form, out);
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
