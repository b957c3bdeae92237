// What the x86 forms of the code-table loops share: the SSE2 encoder, to which the AVX2
// one hands what is left after its whole vectors, and the lookup of the units from
// U+0100 up. Included outside any target region, so the lookup is built for the baseline
// in every file that takes it.
#pragma once

#include <cstring>

#include "charsets/code_page_codec.h"

#if defined(RBSTRINGS_X86)
size_t CodePageEncodeSse2(const unsigned char *units, size_t count, const CodePage &page, char *out);

namespace {

// The lanes marked in special (a bit a lane) of the units at units may hold one of the
// units from U+0100 up that have a byte: each is looked up in the inverse, and those with
// a byte take it in lanes and join kept, which is returned. For the vector encoders,
// which meet such units rarely, even in text that has them.
inline unsigned LookUpSpecials(const unsigned char *units, unsigned special, const CodePage &page,
                               unsigned char *lanes, unsigned kept) {
    for (; special != 0; special &= special - 1) {
        const int k = __builtin_ctz(special);
        uint16_t unit;
        memcpy(&unit, units + 2 * k, 2);
        const int32_t byte = ByteOf(page, unit);
        if (byte >= 0) {
            lanes[k] = static_cast<unsigned char>(byte);
            kept |= 1u << k;
        }
    }
    return kept;
}

}  // namespace
#endif
