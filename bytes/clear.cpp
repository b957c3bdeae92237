// ClearStringContentQLX: the one function that writes into a string the host owns. The
// zeros go into the host's own storage, so every holder of that string sees them; the
// length and the encoding code stay as they were, and nothing is allocated or called.
#include <cstring>

#include "bytes/bytes.h"

// Nil, or a string of no bytes, is left alone.
extern "C" void ClearStringContentQLX(HostString s) {
    if (s == nullptr) return;
    const int32_t n = HostStringLength(s);
    if (n <= 0) return;
    // The record's storage is declared read-only for every other function's sake.
    memset(const_cast<unsigned char *>(HostStringData(s)), 0, static_cast<size_t>(n));
}
