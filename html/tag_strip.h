// Tag removal over a plain array: a plain twin that states the behaviour a byte at a
// time, and fast forms, one per instruction set, that copy text runs and write
// replacements straight into the output. Each form writes into a ByteBuffer, and into
// plain memory large enough for any output, for short texts, whose output is copied into
// the host's string and needs no block of its own. Every form writes the same bytes as
// the twin, and into a buffer is nil only where the twin's storage could not be had; the
// fast forms grow the block in chunks of their own, so their requests differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/cpu.h"

// Strips length bytes of text into buffer; each byte inside a tag becomes the
// replacementLength bytes of replacement (none when 0).
typedef void (*TagStrip)(const unsigned char *text, int32_t length, const unsigned char *replacement,
                         int32_t replacementLength, ByteBuffer *buffer);
// The same into out, which holds StripRoom(length, replacementLength) bytes; gives the
// count written. A fast form may store past what it counts, never past the room.
typedef size_t (*TagStripInto)(const unsigned char *text, int32_t length, const unsigned char *replacement,
                               int32_t replacementLength, unsigned char *out);

struct TagStripKernels {
    TagStrip strip;
    TagStripInto into;
};

// Every byte of the text may become the whole replacement, and a fast form's stores may
// pass what it writes by 32 bytes.
constexpr int64_t StripRoom(int32_t length, int32_t replacementLength) {
    return static_cast<int64_t>(length > 0 ? length : 0) * (replacementLength > 1 ? replacementLength : 1) + 32;
}

namespace {

// The plain twin's loop, here so that the fast forms take a text of a few bytes through
// it without a call; in an unnamed namespace, so that no file built for another
// instruction set lends its copy to the others.
//
// Brackets nest: '<' opens a level and '>' closes the innermost one, and a byte is text
// only at level 0. A '>' that closes nothing is text, so '5 > 3' survives and one stray
// '>' cannot swallow the rest. Each byte inside a tag is replaced by the whole
// replacement (nil or empty: nothing), so '<br>' with '*' gives '**'.
template <typename Out>
inline void StripEach(const unsigned char *text, int32_t length, const unsigned char *replacement,
                      int32_t replacementLength, Out &out) {
    int64_t level = 0;
    for (int32_t i = 0; i < length; ++i) {
        unsigned char b = text[i];
        if (b == '<') {
            ++level;
        } else if (level == 0) {
            out.Byte(b);
        } else if (b == '>') {
            --level;
        } else {
            out.Bytes(replacement, replacementLength);
        }
    }
}

struct IntoMemory {
    unsigned char *out;
    size_t used;
    void Byte(unsigned char b) { out[used++] = b; }
    void Bytes(const unsigned char *p, int32_t n) {
        if (n <= 0) return;
        memcpy(out + used, p, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
    }
};

}  // namespace

void StripTagsPlain(const unsigned char *text, int32_t length, const unsigned char *replacement,
                    int32_t replacementLength, ByteBuffer *buffer);
size_t StripTagsPlainInto(const unsigned char *text, int32_t length, const unsigned char *replacement,
                          int32_t replacementLength, unsigned char *out);
// The fastest form at or below isa; the plain twin for Isa::Plain.
const TagStripKernels &StripTagsFor(Isa isa);
// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const TagStripKernels kStripPlain, kStripWord;
#if defined(RBSTRINGS_X86)
extern const TagStripKernels kStripSse2, kStripAvx2;
#endif
