// The bitwise combination as kernels over plain memory: combine[op] with op 0 for AND,
// 1 for OR and 2 for XOR sets out[i] = a[i] op b[i] for the n bytes; out overlaps neither
// a nor b. The plain table, in bytes/bitwise_kernels.cpp, states the behaviour.
#pragma once

#include <cstddef>

#include "frame/cpu.h"

struct BitwiseKernels {
    void (*combine[3])(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n);
};

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const BitwiseKernels kBitwisePlain, kBitwiseWord;
#if defined(RBSTRINGS_X86)
extern const BitwiseKernels kBitwiseSse2, kBitwiseAvx2;
#endif
const BitwiseKernels &BitwiseKernelsFor(Isa isa);

// out[i] = a[i] op b[i mod lb] for the n bytes of a, with lb of 1 or more, through the
// given kernels. A b shorter than a is laid out as a period of whole vectors first, so
// the kernels see long runs whatever lb is.
void CombineRepeated(const BitwiseKernels &k, int op, unsigned char *out, const unsigned char *a, size_t n,
                     const unsigned char *b, size_t lb);
