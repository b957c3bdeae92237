// The scan behind StringIsHTMLreadyQLX as kernels over plain memory, one per instruction
// set. The plain form, in html/entity_encode.cpp, states the behaviour.
#pragma once

#include <cstddef>

#include "frame/cpu.h"

struct HtmlReadyKernels {
    // Whether none of the n bytes at p is '"', '&', ''', '<', '>' or 0x80 and above.
    bool (*ready)(const unsigned char *p, size_t n);
};

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const HtmlReadyKernels kHtmlReadyPlain, kHtmlReadyWord;
#if defined(RBSTRINGS_X86)
extern const HtmlReadyKernels kHtmlReadySse2, kHtmlReadyAvx2;
#endif
const HtmlReadyKernels &HtmlReadyKernelsFor(Isa isa);

#if defined(RBSTRINGS_X86)
// The SSE2 scan, to which the AVX2 one hands inputs shorter than its vector.
bool HtmlReadySse2(const unsigned char *p, size_t n);
#endif
