// The AltiVec form of the bitwise combination: a and b are loaded at whatever alignment
// they have and the output goes out through aligned stores; the bytes past the last
// whole vector go through the word form.
#include "altivec/kernels.h"
#include "altivec/vector.h"
#include "bytes/bitwise_kernels.h"

namespace {

template <int op>
inline VecU8 Apply(VecU8 x, VecU8 y) {
    if (op == 0) return vec_and(x, y);
    if (op == 1) return vec_or(x, y);
    return vec_xor(x, y);
}

// Out of line, so that the short runs the word form takes pay for none of its registers.
template <int op>
__attribute__((noinline)) void CombineVectors(unsigned char *out, const unsigned char *a, const unsigned char *b,
                                              size_t n) {
    VectorOut o;
    VectorOutOpen(&o, out);
    VectorStream x = VectorStreamAt(a), y = VectorStreamAt(b);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) VectorOutPut(&o, Apply<op>(Next(&x), Next(&y)));
    kBitwiseWord.combine[op](VectorOutClose(&o), a + i, b + i, n - i);
}

template <int op>
void Combine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    // Two loads, two shifts and a store for 16 bytes against the word form's four loads
    // and two stores for 8: counted, the vectors gain from 256 bytes on.
    if (n < 256) return kBitwiseWord.combine[op](out, a, b, n);
    CombineVectors<op>(out, a, b, n);
}

}  // namespace

extern const BitwiseKernels kBitwiseAltivec = {{Combine<0>, Combine<1>, Combine<2>}};
