// The shape the entity encoder and decoder share: the argument converted to UTF-16 by
// the host, one pass over its code units into a Utf16Buffer, the result as UTF-8.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/host.h"

// Unit i of UTF-16 text. The host's storage starts one byte into its block, so units are
// read bytewise.
inline uint16_t UnitAt(const unsigned char *data, int32_t i) {
    uint16_t unit;
    memcpy(&unit, data + 2 * static_cast<size_t>(i), 2);
    return unit;
}

// Reads count code units from units (in the processor's byte order, unaligned).
typedef void (*Utf16Pass)(const unsigned char *units, int32_t count, Utf16Buffer *out);

// The passes of the entity encoder and decoder, each as the plain statement of its
// behaviour, unit by unit, and as the form the functions use, which copies the runs of
// units that pass unchanged whole. The two give the same units and make the same Memory
// Manager requests.
void EncodeUnitsPlain(const unsigned char *units, int32_t count, Utf16Buffer *out);
void EncodeUnitsRuns(const unsigned char *units, int32_t count, Utf16Buffer *out);
void DecodeUnitsPlain(const unsigned char *units, int32_t count, Utf16Buffer *out);
void DecodeUnitsRuns(const unsigned char *units, int32_t count, Utf16Buffer *out);

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short.
// The buffer starts at the text's byte length plus 4096 bytes; the converted copy is
// released on every path.
HostString RunUtf16Pass(HostString s, Utf16Pass pass);
