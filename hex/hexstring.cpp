// HexstringQLX: a string's bytes as a hex dump in the caller's layout. The digits are
// cut into groups of hexlen digits (a count of digits, so an odd hexlen splits bytes
// across groups), linelen groups make a line, and every line, the last one too, has the
// full layout: the last line's places beyond the input take the filler text, repeated
// from its first byte.
//
// The digits are written straight from the input as each group is laid out, and the
// filler follows them, repeated from its first byte, where the last line runs past the
// input. Lines of two-digit groups with a one-byte spacer, the common dump, are laid out
// sixteen groups at a time by a line kernel (hex/hex_kernels.h). Other layouts go a
// block of whole lines at a time where the lines cover whole input bytes: the block's
// texts are laid out once, and each block is a copy of them with the digits, encoded
// by the hex kernel, copied into their places run by run. Per-group work would cost a
// call's worth of bookkeeping for every few digits.
//
// A zero byte in any of the texts ends the result where it is first written, as it would
// end a C text; digits are never zero, so only a text with a zero byte needs the search.
#include <cstdint>
#include <cstring>

#include "frame/hex_digits.h"
#include "hex/hex.h"
#include "hex/hex_blocks.h"
#include "hex/hex_kernels.h"
#include "frame/result_scratch.h"
#include "platform/heap.h"


namespace {

struct Text {
    const unsigned char *bytes;
    size_t length;
};

Text TextOf(HostString s) {
    const int32_t n = HostStringLength(s);
    return {HostStringData(s), n > 0 ? static_cast<size_t>(n) : 0};
}

// Copies n bytes and returns the end. The runs of a dump are mostly a few bytes long, and
// a copy of a known small size is a move or two where a call of memcpy costs more than
// the copy.
inline unsigned char *CopyRun(unsigned char *out, const unsigned char *from, size_t n) {
    switch (n) {
        case 0: break;
        case 1: out[0] = from[0]; break;
        case 2: memcpy(out, from, 2); break;
        case 3: memcpy(out, from, 3); break;
        case 4: memcpy(out, from, 4); break;
        case 8: memcpy(out, from, 8); break;
        default: memcpy(out, from, n); break;
    }
    return out + n;
}

unsigned char *Put(unsigned char *out, const Text &t) { return CopyRun(out, t.bytes, t.length); }

// The digits of the input in order, then the filler repeated from its first byte.
struct DigitSource {
    const unsigned char *input;
    size_t digits;  // 2 x the input's length
    Text fill;
    size_t at = 0;      // digits handed out so far
    size_t inFill = 0;  // the filler's next byte, once past the digits

    // Writes the next count digits at out and returns the end.
    unsigned char *Put(unsigned char *out, size_t count) {
        if ((at & 1) == 0 && (count & 1) == 0 && at + count <= digits) {
            for (size_t k = 0; k < count; k += 2) WriteHexByte(out + k, input[(at + k) >> 1]);
            at += count;
            return out + count;
        }
        for (size_t k = 0; k < count; ++k, ++at) {
            if (at < digits) {
                out[k] = static_cast<unsigned char>(kHexPairs.pair[input[at >> 1]][at & 1]);
            } else {
                out[k] = fill.bytes[inFill];
                if (++inFill == fill.length) inFill = 0;
            }
        }
        return out + count;
    }
};

// The texts are mostly a byte or two, where a call of memchr costs more than the test.
bool HoldsZero(const Text &t) {
    if (t.length > 16) return memchr(t.bytes, 0, t.length) != nullptr;
    for (size_t k = 0; k < t.length; ++k) {
        if (t.bytes[k] == 0) return true;
    }
    return false;
}

// The fewest lines that cover whole input bytes, repeated towards kBlockAim bytes, or
// towards a quarter of n for a shorter input, so that short lines still make four
// blocks. False where even those lines pass the bounds.
bool PlanBlock(LineBlock *b, size_t hexlen, size_t groups, size_t lineLength, size_t n) {
    const size_t places = hexlen * groups;
    if (places > 2 * kBlockBytes) return false;
    const size_t unitLines = places % 2 == 0 ? 1 : 2;
    const size_t unitBytes = places * unitLines / 2;
    const size_t aim = n / 4 < kBlockAim ? n / 4 : kBlockAim;
    size_t reps = aim <= unitBytes ? 1 : aim / unitBytes;
    while (reps > 1 && (reps * unitBytes > kBlockBytes || reps * unitLines * lineLength > kBlockText ||
                        reps * unitLines * groups > kBlockRuns)) {
        --reps;
    }
    b->lines = reps * unitLines;
    b->bytes = reps * unitBytes;
    return b->bytes <= kBlockBytes && b->lines * lineLength <= kBlockText && b->lines * groups <= kBlockRuns;
}

// Lays out the planned block's texts and its runs of digits; with masks, the masks too.
void LayOutBlock(LineBlock *b, size_t hexlen, size_t groups, const Text &start, const Text &end, const Text &space,
                 bool masks) {
    unsigned char *w = b->text;
    size_t digit = 0;
    b->runCount = 0;
    for (size_t line = 0; line < b->lines; ++line) {
        w = Put(w, start);
        for (size_t g = 0; g < groups; ++g) {
            if (g > 0) w = Put(w, space);
            const auto to = static_cast<uint16_t>(w - b->text);
            DigitRun *last = b->runCount > 0 ? &b->runs[b->runCount - 1] : nullptr;
            if (last != nullptr && last->to + last->length == to && last->from + last->length == digit) {
                last->length = static_cast<uint16_t>(last->length + hexlen);
            } else {
                b->runs[b->runCount++] = {to, static_cast<uint16_t>(digit), static_cast<uint16_t>(hexlen)};
            }
            // A whole chunk of zeros where it fits, a store rather than a call: the texts
            // after the group overwrite what passes it.
            if (hexlen <= kBlockChunk) {
                memset(w, 0, kBlockChunk);
            } else {
                memset(w, 0, hexlen);
            }
            w += hexlen;
            digit += hexlen;
        }
        w = Put(w, end);
    }
    b->length = static_cast<size_t>(w - b->text);
    memset(w, 0, kBlockChunk);
    if (!masks) return;
    // Digits rise with their places, so those of one chunk are consecutive, 16 at most,
    // counted from the chunk's first; a chunk of texts alone reads from digit 0.
    const size_t chunks = (b->length + kBlockChunk - 1) / kBlockChunk;
    memset(b->mask, 0x80, chunks * kBlockChunk);
    memset(b->from, 0, chunks * sizeof b->from[0]);
    size_t chunk = SIZE_MAX, first = 0;
    for (size_t r = 0; r < b->runCount; ++r) {
        const DigitRun &run = b->runs[r];
        for (size_t k = 0, at = run.to, d = run.from; k < run.length; ++k, ++at, ++d) {
            if (at / kBlockChunk != chunk) {
                chunk = at / kBlockChunk;
                first = d;
                b->from[chunk] = static_cast<uint16_t>(d);
            }
            b->mask[at] = static_cast<unsigned char>(d - first);
        }
    }
}

// count blocks from in at out, the texts copied whole and the digits run by run; returns
// the end.
unsigned char *PutBlocks(unsigned char *out, const LineBlock &b, const HexKernels &kernels, const unsigned char *in,
                         size_t count) {
    char digits[2 * kDigitBatch];
    while (count > 0) {
        const size_t batch = BatchBlocks(b, count);
        kernels.encode(digits, in, batch * b.bytes);
        const auto *d = reinterpret_cast<const unsigned char *>(digits);
        for (size_t k = 0; k < batch; ++k, d += 2 * b.bytes, out += b.length) {
            memcpy(out, b.text, b.length);
            for (size_t r = 0; r < b.runCount; ++r) {
                const DigitRun &run = b.runs[r];
                CopyRun(out + run.to, d + run.from, run.length);
            }
        }
        in += batch * b.bytes;
        count -= batch;
    }
    return out;
}

}  // namespace

// The dump tagged ASCII, or nil: for nil or empty input, a hexlen or linelen below 1, a
// zero byte at the very start (in linestart), a dump longer than the host's signed
// 32-bit length, or a block that cannot be had. A nil or empty filler is "0"; the other
// texts, nil or empty, write nothing.
extern "C" HostString HexstringQLX(HostString input, int32_t hexlen, int32_t linelen, HostString linestart,
                                   HostString lineend, HostString spacer, HostString filler) {
    if (hexlen < 1 || linelen < 1 || input == nullptr || HostStringLength(input) <= 0) return nullptr;
    static const unsigned char kDefaultFiller = '0';
    const size_t n = static_cast<size_t>(HostStringLength(input));
    const Text start = TextOf(linestart), end = TextOf(lineend), space = TextOf(spacer);
    Text fill = TextOf(filler);
    if (fill.length == 0) fill = {&kDefaultFiller, 1};

    // Every line holds at least its G digit places, so a G beyond the host's limit is
    // already too long; below it, nothing here can overflow 64 bits.
    const int64_t digits = 2 * static_cast<int64_t>(n);
    const int64_t places = static_cast<int64_t>(hexlen) * linelen;
    if (places > INT32_MAX) return nullptr;
    // Both fit 32 bits, whose division a 32-bit processor has, where it calls the C
    // library for one of 64.
    const auto digits32 = static_cast<uint32_t>(digits), places32 = static_cast<uint32_t>(places);
    const int64_t lines = digits32 / places32 + (digits32 % places32 != 0 ? 1 : 0);
    const int64_t lineLength = static_cast<int64_t>(start.length) + places +
                               static_cast<int64_t>(space.length) * (linelen - 1) +
                               static_cast<int64_t>(end.length);
    if (lineLength > INT32_MAX) return nullptr;
    const int64_t total = lines * lineLength;
    if (total > INT32_MAX) return nullptr;

    // One byte more, zero, as a C text would end; every other byte is written below.
    const ResultScratch scratch(static_cast<size_t>(total) + 1);
    unsigned char *out = scratch.bytes();
    if (out == nullptr) return nullptr;

    DigitSource source{HostStringData(input), static_cast<size_t>(digits), fill};
    const size_t group = static_cast<size_t>(hexlen);
    // Two-digit groups a byte each, one spacer byte: sixteen groups at a time go through
    // the line kernel, the rest of a line pair by pair. Lines of sixteen groups with no
    // start and a one-byte end are whole runs of the kernel, all of them in one call.
    const bool pairs = hexlen == 2 && space.length == 1;
    const bool runs = pairs && linelen == static_cast<int32_t>(kHexLineBytes) && start.length == 0 && end.length == 1;
    const size_t groups = static_cast<size_t>(linelen);
    const HexKernels &kernels = *Kernels().hex;
    unsigned char *w = out;
    int64_t line = 0;
    // The plain form goes group by group; it states what the blocks give. Laying a block
    // out costs about what writing it group by group does, so the blocks take input for
    // four at least, and sixteen where the line kernel already writes pairs and spacers
    // in one step; there copies run by run would be slower, the shuffles are not.
    const bool shuffle = kernels.blocks == HexKernels::Blocks::Shuffles;
    LineBlock block;
    // A block covers the input bytes of one line at least, two where its digits end in
    // the middle of a byte: too short an input is known before the block is planned.
    const size_t lineDigits = static_cast<size_t>(places);
    const size_t fewestBytes = lineDigits % 2 == 0 ? lineDigits / 2 : lineDigits;
    const size_t least = pairs ? 16 : 4;
    if (!runs && (shuffle || (!pairs && kernels.blocks != HexKernels::Blocks::None)) && n / least >= fewestBytes &&
        PlanBlock(&block, group, groups, static_cast<size_t>(lineLength), n) && n / least >= block.bytes) {
        LayOutBlock(&block, group, groups, start, end, space, shuffle);
        const size_t count = n / block.bytes;
        w = shuffle ? kernels.shuffleBlocks(w, block, kernels, source.input, count)
                    : PutBlocks(w, block, kernels, source.input, count);
        source.at = 2 * block.bytes * count;
        line = static_cast<int64_t>(block.lines * count);
    }
    for (; line < lines; ++line) {
        if (runs) {
            const size_t whole = source.at < source.digits ? (source.digits - source.at) / (2 * kHexLineBytes) : 0;
            const size_t count = static_cast<int64_t>(whole) < lines - line ? whole : static_cast<size_t>(lines - line);
            if (count > 0) {
                kernels.lines(w, source.input + source.at / 2, count, space.bytes[0], end.bytes[0]);
                w += 3 * kHexLineBytes * count;
                source.at += 2 * kHexLineBytes * count;
                line += static_cast<int64_t>(count) - 1;
                continue;
            }
        }
        w = Put(w, start);
        if (pairs && source.at + 2 * groups <= source.digits) {
            const unsigned char *from = source.input + source.at / 2;
            const unsigned char spacer = space.bytes[0];
            size_t g = 0;
            // Each run ends with a spacer: before the next group, or where the line's
            // end, the next line or the spare zero byte goes after the last one.
            for (; g + kHexLineBytes <= groups; g += kHexLineBytes, w += 3 * kHexLineBytes) {
                kernels.lines(w, from + g, 1, spacer, spacer);
            }
            for (; g < groups; ++g, w += 3) {
                WriteHexByte(w, from[g]);
                w[2] = spacer;
            }
            --w;
            source.at += 2 * groups;
        } else {
            for (int32_t g = 0; g < linelen; ++g) {
                if (g > 0) w = Put(w, space);
                w = source.Put(w, group);
            }
        }
        w = Put(w, end);
    }
    out[total] = 0;

    int64_t length = total;
    if (HoldsZero(start) || HoldsZero(end) || HoldsZero(space) || HoldsZero(fill)) {
        const void *zero = memchr(out, 0, static_cast<size_t>(total));
        if (zero != nullptr) length = static_cast<const unsigned char *>(zero) - out;
    }
    return MakeHostString(out, static_cast<int32_t>(length), EncodingASCII);
}
