// The word form of the occurrence count: a machine word of positions a step, the
// per-byte equality tests of frame/word.h flagging where the find's first and last bytes
// (or, for a find with no border, all of its bytes) agree.
#include "bytes/count_forms.h"

namespace {

size_t WordCountByte(const unsigned char *p, size_t n, unsigned char c) {
    size_t count = 0, i = 0;
    for (; i + kWordBytes <= n; i += kWordBytes) count += CountFlagged(EqualBytes(LoadBytes<Word>(p + i), c));
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

size_t WordCountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + kWordBytes <= n; i += kWordBytes) {
        const Word m = EqualBytes(LoadBytes<Word>(p + i), f[0]) & EqualBytes(LoadBytes<Word>(p + i + lf - 1), f[lf - 1]);
        // One bit a byte, at the byte's high bit: bit 8j + 7 for position j.
        count += Candidates(InMemoryOrder(m), p, i, f, lf, next, 8);
    }
    return count + QuickCountShortFrom(p, n, f, lf, i, next);
}

size_t WordCountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    size_t count = 0, i = 0;
    for (; i + lf - 1 + kWordBytes <= n; i += kWordBytes) {
        Word m = RepeatByte<Word>(0x80);
        for (size_t k = 0; k < lf; ++k) m &= EqualBytes(LoadBytes<Word>(p + i + k), f[k]);
        count += CountFlagged(m);
    }
    return count + QuickCountAllFrom(p, n, f, lf, i);
}

}  // namespace

const CountKernels kCountWord = {WordCountByte, WordCountShort, WordCountAll};
