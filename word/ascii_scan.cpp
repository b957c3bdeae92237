// The word form of the byte-range scans and the printable filter: a machine word of bytes
// at a time, through per-byte tests whose carries never cross into the next byte, so the
// answer is the same in either byte order. Inputs shorter than a word go through the
// plain loop, and the last partial word is loaded again over the one before it.
#include "bytes/ascii_scan.h"

#include "frame/word.h"

namespace {

// The high bit of each byte of w that lies outside the mode's range; no other bit.
template <int mode>
inline Word WordOutside(Word w) {
    if (mode == 0) return HighBytes(w);
    if (mode == 1) return HighBytes(w) | ControlBytes(w);
    return ControlBytes(w);
}

template <int mode>
bool WordInRange(const unsigned char *p, size_t n) {
    constexpr size_t k = kWordBytes;
    if (n < k) return PlainInRange<mode>(p, n);
    size_t i = 0;
    for (; i + 4 * k <= n; i += 4 * k) {
        const Word bad = WordOutside<mode>(LoadBytes<Word>(p + i)) | WordOutside<mode>(LoadBytes<Word>(p + i + k)) |
                         WordOutside<mode>(LoadBytes<Word>(p + i + 2 * k)) |
                         WordOutside<mode>(LoadBytes<Word>(p + i + 3 * k));
        if (bad != 0) return false;
    }
    for (; i + k <= n; i += k) {
        if (WordOutside<mode>(LoadBytes<Word>(p + i)) != 0) return false;
    }
    return i == n || WordOutside<mode>(LoadBytes<Word>(p + n - k)) == 0;
}

void WordReplace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    constexpr size_t k = kWordBytes;
    if (n < k) return PlainReplace(out, p, n, replacement);
    const Word r = RepeatByte<Word>(replacement);
    auto one = [r](unsigned char *o, const unsigned char *q) {
        const Word w = LoadBytes<Word>(q);
        const Word mask = (WordOutside<1>(w) >> 7) * 0xFF;
        StoreBytes(o, (w & ~mask) | (r & mask));
    };
    size_t i = 0;
    for (; i + k <= n; i += k) one(out + i, p + i);
    if (i != n) one(out + n - k, p + n - k);
}

}  // namespace

const AsciiKernels kAsciiWord = {{WordInRange<0>, WordInRange<1>, WordInRange<2>}, WordReplace};
