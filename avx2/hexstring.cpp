// The hex dump's blocks of whole lines written by byte shuffles: each 16 bytes of a
// block are its texts with its digits shuffled into their places, where the other forms
// copy the digits run by run.
#include <cstring>

#include "hex/hex_blocks.h"
#include "hex/hex_kernels.h"

#if defined(RBSTRINGS_X86)
#include "frame/x86.h"

RBSTRINGS_SSE2_BEGIN

namespace {

RBSTRINGS_TARGET_AVX2 inline __m128i ShuffledChunk(const LineBlock &b, const char *digits, size_t c) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(digits + b.from[c]));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b.mask + kBlockChunk * c));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b.text + kBlockChunk * c));
    return _mm_or_si128(t, _mm_shuffle_epi8(d, m));
}

}  // namespace

// count blocks from in at out, each 16 bytes of a block its texts and its digits
// shuffled into their places; returns the end. A block's last, partial chunk is written
// whole where the next block follows and is 16 bytes at least, so that it overwrites the
// excess; otherwise through a copy.
RBSTRINGS_TARGET_AVX2 unsigned char *HexShuffleBlocksAvx2(unsigned char *out, const LineBlock &b, const HexKernels &kernels,
                                                          const unsigned char *in, size_t count) {
    // A chunk's load may reach 15 bytes past its block's digits, and past the batch's.
    char digits[2 * kDigitBatch + kBlockChunk];
    const size_t whole = b.length / kBlockChunk, part = b.length % kBlockChunk;
    while (count > 0) {
        const size_t batch = BatchBlocks(b, count);
        kernels.encode(digits, in, batch * b.bytes);
        memset(digits + 2 * batch * b.bytes, 0, kBlockChunk);
        const char *d = digits;
        for (size_t k = 0; k < batch; ++k, d += 2 * b.bytes, out += b.length) {
            for (size_t c = 0; c < whole; ++c) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + kBlockChunk * c), ShuffledChunk(b, d, c));
            }
            if (part == 0) continue;
            if ((k + 1 < batch || batch < count) && whole > 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + kBlockChunk * whole), ShuffledChunk(b, d, whole));
            } else {
                unsigned char last[kBlockChunk];
                _mm_storeu_si128(reinterpret_cast<__m128i *>(last), ShuffledChunk(b, d, whole));
                memcpy(out + kBlockChunk * whole, last, part);
            }
        }
        in += batch * b.bytes;
        count -= batch;
    }
    return out;
}

RBSTRINGS_SSE2_END

#endif
