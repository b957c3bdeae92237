// The shape the entity encoder and decoder share: the argument converted to UTF-16 by
// the host, one pass over its code units into a Utf16Buffer, the result as UTF-8.
#pragma once

#include <cstdint>

#include "frame/buffers.h"
#include "frame/host.h"

// Reads count code units from units (in the processor's byte order, unaligned).
typedef void (*Utf16Pass)(const unsigned char *units, int32_t count, Utf16Buffer *out);

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short.
// The buffer starts at the text's byte length plus 4096 bytes; the converted copy is
// released on every path.
HostString RunUtf16Pass(HostString s, Utf16Pass pass);
