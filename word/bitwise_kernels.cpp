// The word form of the bitwise combination: eight bytes a step in ordinary integers, the
// last partial word computed again over the one before it.
#include "bytes/bitwise_kernels.h"

#include "frame/word.h"

namespace {

template <int op, typename T>
inline T Apply(T x, T y) {
    if (op == 0) return x & y;
    if (op == 1) return x | y;
    return x ^ y;
}

template <int op>
void WordCombine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    if (n < 8) return kBitwisePlain.combine[op](out, a, b, n);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) StoreWord(out + i, Apply<op>(LoadWord(a + i), LoadWord(b + i)));
    if (i != n) StoreWord(out + n - 8, Apply<op>(LoadWord(a + n - 8), LoadWord(b + n - 8)));
}

}  // namespace

const BitwiseKernels kBitwiseWord = {{WordCombine<0>, WordCombine<1>, WordCombine<2>}};
