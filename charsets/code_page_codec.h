// The code-table loops over plain memory, as a kernel family: the plain forms, in
// charsets/code_tables.cpp, state the behaviour a unit at a time; the faster forms, in
// charsets/code_page_kernels.cpp, are what the registered functions run, and tests hold
// them equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/cpu.h"

// One code page: the unit of each byte, and the two-level inverse (pageOf by a unit's
// high byte, -1 for none; byteOf by its low byte, -1 for none).
//
// The faster forms rely on the shape both code pages share, which the tables' file
// checks when it is compiled: bytes 0x00-0x7F and 0xA0-0xFF are their own units, in both
// directions, and only 0x80-0x9F may differ. Where they do (Windows-1252), the units of
// those 32 bytes are also kept split into low and high bytes, for lane lookups, and every
// unit from U+0100 up that has a byte lies in [specialFirst, specialLast] or in
// [specialFirst2, specialLast2]; U+0080 to U+009F then have no byte.
struct CodePage {
    const uint16_t *toUnicode;  // 256 entries
    const int16_t *pageOf;      // 256 entries
    const int16_t (*byteOf)[256];
    bool c1Identity;            // 0x80-0x9F are their own units too (ISO 8859-1)
    uint8_t c1Low[32], c1High[32];
    uint16_t specialFirst, specialLast, specialFirst2, specialLast2;
};

// ISO 8859-1 (false) or Windows-1252 (true).
const CodePage &CodePageOf(bool cp1252);

struct CodePageKernels {
    // Writes the unit of each of n bytes, in the processor's byte order, at out (2n bytes).
    void (*decode)(const unsigned char *bytes, size_t n, const CodePage &page, char *out);
    // Writes the byte of each of count units (read bytewise from units, at any alignment)
    // that has one, and drops the others; the count written, at most count. out must hold
    // count bytes: a fast form may store past what it counts, never past count.
    size_t (*encode)(const unsigned char *units, size_t count, const CodePage &page, char *out);
};

namespace {

// The byte of unit, or -1 when the code page has none.
constexpr int32_t ByteOf(const CodePage &page, uint16_t unit) {
    int16_t p = page.pageOf[unit >> 8];
    return p < 0 ? -1 : page.byteOf[p][unit & 0xFF];
}

// The plain loops, here so that a fast form takes a few bytes or units through them
// without a call; in an unnamed namespace, so that no file built for another instruction
// set lends its copy to the others.
inline void PlainDecode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    for (size_t i = 0; i < n; ++i, out += 2) memcpy(out, &page.toUnicode[bytes[i]], 2);
}

inline size_t PlainEncode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    size_t p = 0;
    for (size_t i = 0; i < count; ++i) {
        uint16_t unit;
        memcpy(&unit, units + 2 * i, 2);
        int32_t byte = ByteOf(page, unit);
        if (byte >= 0) out[p++] = static_cast<char>(byte);
    }
    return p;
}

}  // namespace

// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const CodePageKernels kCodePagePlain, kCodePageWord;
#if defined(RBSTRINGS_X86)
extern const CodePageKernels kCodePageSse2, kCodePageAvx2;
#endif
const CodePageKernels &CodePageKernelsFor(Isa isa);

