// Byte-range tests and the printable filter. Each byte is judged alone, whatever the
// string's encoding, so a character of several bytes passes or is replaced byte by byte.
// Every range includes 0x7F among the printable bytes.
#include "bytes/ascii_scan.h"
#include "bytes/bytes.h"
#include "platform/heap.h"

// False for nil, an empty string, or a mode other than 0, 1 or 2; judges every byte alone.
extern "C" bool IsASCIIString2QLX(HostString s, int32_t mode) {
    if (s == nullptr || HostStringLength(s) <= 0) return false;
    if (mode < 0 || mode > 2) return false;
    return Kernels().ascii->inRange[mode](HostStringData(s), static_cast<size_t>(HostStringLength(s)));
}

extern "C" bool IsASCIIString1QLX(HostString s) { return IsASCIIString2QLX(s, 0); }

// A copy of s, tagged ASCII, with every byte outside 0x20 to 0x7F replaced by the low 8
// bits of replacevalue (any value is taken, so 0x141 replaces by 'A'). Nil for nil or an
// empty s, or when the buffer cannot be had.
extern "C" HostString ReplaceNonPrintableCharactersQLX(HostString s, int32_t replacevalue) {
    if (s == nullptr || HostStringLength(s) <= 0) return nullptr;
    const int32_t n = HostStringLength(s);
    // Every byte is written before the block is read.
    auto *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(n)));
    if (out == nullptr) return nullptr;
    const auto replacement = static_cast<unsigned char>(static_cast<uint32_t>(replacevalue) & 0xFF);
    Kernels().ascii->replace(out, HostStringData(s), static_cast<size_t>(n), replacement);
    HostString result = MakeHostString(out, n, EncodingASCII);
    HeapFree(out);
    return result;
}
