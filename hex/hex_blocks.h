// The blocks of whole lines that a hex dump of any layout but the common one is written
// in: the block's texts laid out once, with the places of its digits, shared by the dump
// and the forms that write blocks by shuffling digits into place.
#pragma once

#include <cstddef>
#include <cstdint>

// Digits copied from the block's digits to its texts: groups, and where the spacer is
// empty, whole lines of groups in one run.
struct DigitRun {
    uint16_t to, from, length;
};

// Bounds that keep a block on the stack; a layout whose smallest block passes them goes
// group by group.
constexpr size_t kBlockText = 4096;
constexpr size_t kBlockRuns = 256;
constexpr size_t kBlockBytes = 256;
// Input bytes a block aims at, so that the hex kernel and the copies run long.
constexpr size_t kBlockAim = 64;
constexpr size_t kBlockChunk = 16;

struct LineBlock {
    size_t length = 0;  // bytes of text
    size_t runCount = 0;
    size_t bytes = 0;  // input bytes a block covers
    size_t lines = 0;
    // The texts, with a whole chunk of zeros beyond them. For the shuffled form the digit
    // places hold zero, and mask gives each byte of a 16-byte chunk its digit, counted
    // from the chunk's first (from[c]), or 0x80 for a byte of the texts.
    unsigned char text[kBlockText + kBlockChunk];
    DigitRun runs[kBlockRuns];
    unsigned char mask[kBlockText + kBlockChunk];
    uint16_t from[kBlockText / kBlockChunk + 1];
};

// Input bytes whose digits are encoded in one call of the hex kernel, for as many
// blocks as they hold: the kernel runs long even where the blocks are short.
constexpr size_t kDigitBatch = 1024;
static_assert(kDigitBatch >= kBlockBytes, "a batch holds a block at least");

// How many of count blocks of b's input the next batch encodes.
inline size_t BatchBlocks(const LineBlock &b, size_t count) {
    const size_t fit = kDigitBatch / b.bytes;
    return count < fit ? count : fit;
}
