// Tag removal over a plain array into a ByteBuffer: a plain twin that states the behaviour
// a byte at a time through the buffer's appends, and fast forms, one per instruction set,
// that copy text runs and write replacements straight into the buffer's block. Every form
// writes the same bytes as the twin, and is nil only where the twin's storage could not be
// had; the fast forms grow the block in chunks of their own, so their requests differ.
#pragma once

#include <cstdint>

#include "frame/buffers.h"
#include "frame/cpu.h"

void StripTagsPlain(const unsigned char *text, int32_t length, const unsigned char *replacement,
                    int32_t replacementLength, ByteBuffer *buffer);
// The fastest form at or below isa; the plain twin for Isa::Plain.
const TagStrip &StripTagsFor(Isa isa);
// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const TagStrip kStripPlain, kStripWord;
#if defined(RBSTRINGS_X86)
extern const TagStrip kStripSse2, kStripAvx2;
#endif
// The form the registered functions run: the best this processor supports.
void StripTags(const unsigned char *text, int32_t length, const unsigned char *replacement, int32_t replacementLength,
               ByteBuffer *buffer);
