// The word form of the HTML readiness scan: a machine word of bytes at a time in
// ordinary integers, four words before each test, for processors without a vector form
// here.
#include "frame/word.h"
#include "html/ready_scan.h"

namespace {

// Not zero when some byte of w is '"', '&', ''', '<', '>' or 0x80 and above: w | 1 takes
// '&' to ''', w | 2 takes '<' to '>'.
inline Word WordMarked(Word w) {
    return SomeZeroByte(w ^ RepeatByte<Word>(0x22)) | SomeZeroByte((w | RepeatByte<Word>(0x01)) ^ RepeatByte<Word>(0x27)) |
           SomeZeroByte((w | RepeatByte<Word>(0x02)) ^ RepeatByte<Word>(0x3E)) | HighBytes(w);
}

bool WordReady(const unsigned char *p, size_t n) {
    constexpr size_t k = kWordBytes;
    if (n < k) return kHtmlReadyPlain.ready(p, n);
    size_t i = 0;
    for (; i + 4 * k <= n; i += 4 * k) {
        if ((WordMarked(LoadBytes<Word>(p + i)) | WordMarked(LoadBytes<Word>(p + i + k)) |
             WordMarked(LoadBytes<Word>(p + i + 2 * k)) | WordMarked(LoadBytes<Word>(p + i + 3 * k))) != 0) {
            return false;
        }
    }
    for (; i + k <= n; i += k) {
        if (WordMarked(LoadBytes<Word>(p + i)) != 0) return false;
    }
    return i == n || WordMarked(LoadBytes<Word>(p + n - k)) == 0;
}

}  // namespace

const HtmlReadyKernels kHtmlReadyWord = {WordReady};
