// The quoted-printable decoder over plain byte arrays, beside its plain twin: the twin
// states the behaviour a byte at a time, the other is what the registered function runs,
// and tests hold the two equal.
#pragma once

#include <cstddef>

// Both write the decoding of n bytes into out (n bytes suffice) and return its length.
size_t QpDecodeBytes(const unsigned char *in, size_t n, unsigned char *out);
size_t QpDecodeBytesPlain(const unsigned char *in, size_t n, unsigned char *out);
