// The code-table loops over plain arrays, each beside its plain twin: the twin states the
// behaviour a unit at a time, the other is what the registered functions run, and tests
// hold the two equal.
#pragma once

#include <cstddef>
#include <cstdint>

// The tables of ISO 8859-1 (false) or Windows-1252 (true): the unit of each byte, and the
// two-level inverse (pageOf by a unit's high byte, -1 for none; byteOf by its low byte).
const uint16_t *CodePageToUnicode(bool cp1252);
const int16_t *CodePagePageOf(bool cp1252);
const int16_t (*CodePageByteOf(bool cp1252))[256];

// Write the unit of each of n bytes, in the processor's byte order, at out (2n bytes).
// The unsuffixed forms here are the fastest this build has: SSE2 on x86-64, else eight
// bytes (four units) at a time in ordinary integers, correct in either byte order.
void CodePageDecodeUnits(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out);
void CodePageDecodeUnitsPlain(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out);
void CodePageDecodeUnitsWord(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out);
#if defined(__SSE2__)
void CodePageDecodeUnitsSse2(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out);
#endif
// Write the byte of each of count units (read bytewise from units) that has one; the
// count written, at most count.
size_t CodePageEncodeUnits(const unsigned char *units, size_t count, const int16_t *pageOf,
                           const int16_t (*byteOf)[256], char *out);
size_t CodePageEncodeUnitsPlain(const unsigned char *units, size_t count, const int16_t *pageOf,
                                const int16_t (*byteOf)[256], char *out);
size_t CodePageEncodeUnitsWord(const unsigned char *units, size_t count, const int16_t *pageOf,
                               const int16_t (*byteOf)[256], char *out);
#if defined(__SSE2__)
size_t CodePageEncodeUnitsSse2(const unsigned char *units, size_t count, const int16_t *pageOf,
                               const int16_t (*byteOf)[256], char *out);
#endif
