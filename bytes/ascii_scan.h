// The byte-range scans and the printable filter as kernels over plain memory, one table
// per instruction set. The plain table, in bytes/ascii_scan.cpp, states the behaviour; the
// others give the same answers and the same bytes for every input.
#pragma once

#include <cstddef>

#include "bytes/bytes.h"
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

// The plain forms, the statement of the behaviour: inline, so that the faster forms take
// a few bytes through them without a call.
namespace {

constexpr unsigned char kPrintableLast = 0x7F;

struct ByteRange {
    unsigned char first;
    unsigned char last;
};

// Indexed by mode: 7-bit; printable 7-bit; no control bytes below 0x20.
constexpr ByteRange kModeRanges[] = {{0x00, 0x7F}, {kPrintableFirst, kPrintableLast}, {kPrintableFirst, 0xFF}};
static_assert(sizeof kModeRanges / sizeof kModeRanges[0] == 3, "modes 0, 1 and 2");

constexpr bool IsPrintable(unsigned char c) { return c >= kPrintableFirst && c <= kPrintableLast; }

template <int mode>
inline bool PlainInRange(const unsigned char *p, size_t n) {
    const ByteRange range = kModeRanges[mode];
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < range.first || p[i] > range.last) return false;
    }
    return true;
}

inline void PlainReplace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    for (size_t i = 0; i < n; ++i) out[i] = IsPrintable(p[i]) ? p[i] : replacement;
}

}  // namespace

