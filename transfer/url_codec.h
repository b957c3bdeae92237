// The URL coders over plain byte arrays. The plain twins (transfer/url.cpp) state the
// behaviour a byte at a time; the faster forms, in word/, sse2/ and avx2/, are what the
// registered functions run, and tests hold them equal to the twins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/cpu.h"

// Each writes the encoding of n bytes and returns its length; out holds 3n + 4 bytes.
// UrlEncodeBytes is the fastest form this processor runs: on x86-64 AVX2 where the
// processor has it; elsewhere the packed entries a byte at a time (correct in either
// byte order).
size_t UrlEncodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out);
size_t UrlEncodeBytesPlain(const unsigned char *in, size_t n, bool form, unsigned char *out);
size_t UrlEncodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out);
#if defined(RBSTRINGS_X86)
// Only where IsaSupported(Isa::Avx2).
size_t UrlEncodeBytesAvx2(const unsigned char *in, size_t n, bool form, unsigned char *out);
#endif

// Each writes the decoding of n bytes into out (n bytes suffice) and returns its length.
// UrlDecodeBytes is the fastest form this processor runs: on x86-64 AVX2 where the
// processor has it, else SSE2; elsewhere eight bytes at a time in ordinary integers
// (correct in either byte order).
size_t UrlDecodeBytes(const unsigned char *in, size_t n, bool form, unsigned char *out);
size_t UrlDecodeBytesPlain(const unsigned char *in, size_t n, bool form, unsigned char *out);
size_t UrlDecodeBytesWord(const unsigned char *in, size_t n, bool form, unsigned char *out);
#if defined(RBSTRINGS_X86)
size_t UrlDecodeBytesSse2(const unsigned char *in, size_t n, bool form, unsigned char *out);
// Only where IsaSupported(Isa::Avx2).
size_t UrlDecodeBytesAvx2(const unsigned char *in, size_t n, bool form, unsigned char *out);
#endif

// The form each coder runs for isa: the best at or below it that is built and runs here.
UrlBytesForm UrlEncodeBytesFor(Isa isa);
UrlBytesForm UrlDecodeBytesFor(Isa isa);

// Each instruction set's forms, named by its record in plugin/isa_*.cpp.
extern const UrlBytesForm kUrlEncodePlain, kUrlEncodeWord, kUrlDecodePlain, kUrlDecodeWord;
#if defined(RBSTRINGS_X86)
extern const UrlBytesForm kUrlEncodeAvx2, kUrlDecodeSse2, kUrlDecodeAvx2;
#endif
