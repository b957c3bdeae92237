// The occurrence count as kernels over plain memory. The plain table, in
// bytes/count_scan.cpp, is the left-to-right scan that states the behaviour: at each
// position a full match counts and the scan goes on past it, a mismatch moves one byte.
#pragma once

#include <cstddef>

#include "frame/cpu.h"

// The longest find that the candidate kernels take; longer ones go to FindBytes, whose work
// per byte is bounded whatever the find holds.
constexpr size_t kShortFind = 16;

struct CountKernels {
    // How many of the n bytes at p are c.
    size_t (*countByte)(const unsigned char *p, size_t n, unsigned char c);
    // Non-overlapping occurrences of the lf bytes at f, 2 <= lf <= kShortFind.
    size_t (*countShort)(const unsigned char *p, size_t n, const unsigned char *f, size_t lf);
    // Every position where the lf bytes at f begin, 2 <= lf <= kShortFind. For a find
    // with no border (no proper beginning that is also its end), occurrences cannot
    // overlap and this is the same count.
    size_t (*countAll)(const unsigned char *p, size_t n, const unsigned char *f, size_t lf);
};

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const CountKernels kCountPlain, kCountWord;
#if defined(RBSTRINGS_X86)
extern const CountKernels kCountSse2, kCountAvx2;
#endif

// The plain scans from position i on, with no match starting before next: where the
// fast forms hand over the positions their loads cannot reach.
size_t PlainCountShortFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i, size_t next);
size_t PlainCountAllFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i);
// The same counts, for the word and vector forms' last positions: the find's first and
// last bytes are compared before the whole, as a call to compare a few bytes costs more
// than the bytes.
size_t QuickCountShortFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i, size_t next);
size_t QuickCountAllFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i);
const CountKernels &CountKernelsFor(Isa isa);

// Non-overlapping occurrences of f (lf of 1 or more) in p, through the given kernels.
size_t CountOccurrences(const CountKernels &k, const unsigned char *p, size_t n, const unsigned char *f, size_t lf);
