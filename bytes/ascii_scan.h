// The byte-range scans and the printable filter as kernels over plain memory, one table
// per instruction set. The plain table, in bytes/ascii_scan.cpp, states the behaviour; the
// others give the same answers and the same bytes for every input.
#pragma once

#include <cstddef>

#include "frame/cpu.h"

struct AsciiKernels {
    // Whether each of the n bytes at p lies in the range of mode 0 (0x00 to 0x7F), 1 (0x20
    // to 0x7F) or 2 (0x20 to 0xFF). True for n of 0.
    bool (*inRange[3])(const unsigned char *p, size_t n);
    // out[i] = p[i] for a byte of 0x20 to 0x7F, else replacement; out and p do not overlap.
    void (*replace)(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement);
};

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const AsciiKernels kAsciiPlain, kAsciiWord;
#if defined(RBSTRINGS_X86)
extern const AsciiKernels kAsciiSse2, kAsciiAvx2;
#endif
// The kernels for isa (or the best below it that exists here).
const AsciiKernels &AsciiKernelsFor(Isa isa);
