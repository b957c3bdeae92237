// Hex encoding and decoding as kernels over plain memory. The plain forms, in
// hex/hex_codec.cpp, state the behaviour; the faster ones are in word/, sse2/, avx2/ and
// altivec/.
#pragma once

#include <cstddef>

#include "frame/cpu.h"

struct LineBlock;

// The input bytes of one line of the common dump: two digits a group, a group a byte.
constexpr size_t kHexLineBytes = 16;

struct HexKernels {
    // The 2n upper-case digits of the n bytes at p, high digit first.
    void (*encode)(char *out, const unsigned char *p, size_t n);
    // The m bytes of the 2m characters at p, read pair by pair, a character that is no
    // hex digit counting as 0.
    void (*decode)(unsigned char *out, const unsigned char *p, size_t m);
    // count runs of kHexLineBytes bytes from p, each as groups of two digits followed by
    // the spacer, but for the run's last byte, which is last: 3 x kHexLineBytes bytes a run.
    void (*lines)(unsigned char *out, const unsigned char *p, size_t count, unsigned char spacer, unsigned char last);
    // How a dump of another layout writes blocks of whole lines: not at all (the plain
    // form, group by group, which states what the blocks give), by copying the laid-out
    // texts run by run, or by shuffling digits into 16-byte chunks of them (AVX2 only).
    enum class Blocks : unsigned char { None, Copies, Shuffles } blocks;
    // For Shuffles, count blocks of b from in at out, the digits encoded by kernels;
    // returns the end. Nil for the other ways.
    unsigned char *(*shuffleBlocks)(unsigned char *out, const LineBlock &b, const HexKernels &kernels,
                                    const unsigned char *in, size_t count);
};

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const HexKernels kHexPlain, kHexWord;
#if defined(RBSTRINGS_X86)
extern const HexKernels kHexSse2, kHexAvx2;
#endif
const HexKernels &HexKernelsFor(Isa isa);

// The plain lines, for the forms that have no faster ones.
void HexLinesPlain(unsigned char *out, const unsigned char *p, size_t count, unsigned char spacer, unsigned char last);

#if defined(RBSTRINGS_X86)
// The AVX2 record's shuffled blocks, which its file names.
unsigned char *HexShuffleBlocksAvx2(unsigned char *out, const LineBlock &b, const HexKernels &kernels,
                                    const unsigned char *in, size_t count);
#endif
