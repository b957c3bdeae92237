// The byte comparison as kernels over plain memory, one table per instruction set. The
// plain table, in bytes/compare_scan.cpp, states the behaviour; the others give the same
// sign for every input.
#pragma once

#include <cstddef>
#include <cstring>

#include "frame/cpu.h"

struct CompareKernels {
    // Below 0, 0 or above 0 as the n bytes at a, read as unsigned values, order before,
    // equal to or after the n bytes at b: memcmp's contract, of which only the sign
    // counts, and its type, so that a record can hold memcmp itself.
    int (*compare)(const void *a, const void *b, size_t n);
    // The length from which compare pays; shorter inputs go straight to memcmp, without
    // the call to a form that would only hand them on.
    size_t from;
};

// The sign of a against b, through k for an input of k.from bytes or more.
inline int CompareWith(const CompareKernels &k, const unsigned char *a, const unsigned char *b, size_t n) {
    return n >= k.from ? k.compare(a, b, n) : memcmp(a, b, n);
}

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const CompareKernels kComparePlain, kCompareWord;
#if defined(__i386__)
extern const CompareKernels kCompareAvx2;
#endif
const CompareKernels &CompareKernelsFor(Isa isa);
