// The quoted-printable decoder over plain byte arrays, beside its plain twin: the twin
// states the behaviour a byte at a time, the other is what the registered function runs,
// and tests hold the two equal.
#pragma once

#include <cstddef>

// Each writes the decoding of n bytes into out (n bytes suffice) and returns its length.
// QpDecodeBytes is the fastest form this build has: SSE2 on x86-64, else eight bytes at
// a time in ordinary integers (correct in either byte order).
size_t QpDecodeBytes(const unsigned char *in, size_t n, unsigned char *out);
size_t QpDecodeBytesPlain(const unsigned char *in, size_t n, unsigned char *out);
size_t QpDecodeBytesWord(const unsigned char *in, size_t n, unsigned char *out);
#if defined(__SSE2__)
size_t QpDecodeBytesSse2(const unsigned char *in, size_t n, unsigned char *out);
#endif
