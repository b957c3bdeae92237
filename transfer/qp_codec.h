// The quoted-printable coders over plain byte arrays: the plain twins (in
// transfer/quoted_printable.cpp) state the behaviour a byte (or a group) at a time, the
// forms in word/, sse2/ and avx2/ are what the registered functions run, and tests hold
// them equal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/buffers.h"
#include "frame/cpu.h"

// Each writes the decoding of n bytes into out (n bytes suffice) and returns its length.
// QpDecodeBytes is the fastest form this processor runs: on x86-64 whole windows of
// escapes with AVX2 where it runs, else SSE2; elsewhere eight bytes at a time in ordinary
// integers (correct in either byte order).
size_t QpDecodeBytes(const unsigned char *in, size_t n, unsigned char *out);
size_t QpDecodeBytesPlain(const unsigned char *in, size_t n, unsigned char *out);
size_t QpDecodeBytesWord(const unsigned char *in, size_t n, unsigned char *out);
#if defined(RBSTRINGS_X86)
size_t QpDecodeBytesSse2(const unsigned char *in, size_t n, unsigned char *out);
// Only where IsaSupported(Isa::Avx2).
size_t QpDecodeBytesAvx2(const unsigned char *in, size_t n, unsigned char *out);
#endif
// The fastest form at or below isa; the plain form for Isa::Plain.
QpDecodeBytesForm QpDecodeBytesFor(Isa isa);

// The encoder, writing the quoted-printable form of n bytes with the given line length
// (2 or more) into a ByteBuffer, the final soft line break included. The plain form goes
// a group at a time through the buffer's appends; the fast forms find the next byte that
// is not written as it is with a word or vector scan and write straight into the block,
// text outside ASCII a byte at a time without branches, or where AVX2 runs sixteen bytes
// at a time with shuffles, the soft line breaks placed after. Every form writes the same
// bytes; the fast forms reserve room in chunks of their own, and give nil only where the
// plain form's own storage cannot be had.
void QpEncodeBytesPlain(const unsigned char *in, int32_t n, int32_t lineLength, ByteBuffer *out);
// The fastest form at or below isa; the plain form for Isa::Plain.
const QpEncodeBytesForm &QpEncodeBytesFor(Isa isa);

// Each instruction set's forms, named by its record in plugin/isa_*.cpp.
extern const QpEncodeBytesForm kQpEncodePlain, kQpEncodeWord;
extern const QpDecodeBytesForm kQpDecodePlain, kQpDecodeWord;
#if defined(RBSTRINGS_X86)
extern const QpEncodeBytesForm kQpEncodeSse2, kQpEncodeAvx2;
extern const QpDecodeBytesForm kQpDecodeSse2, kQpDecodeAvx2;
#endif
