// The first place the lf bytes at f begin within the n bytes at p, or nullptr; an empty
// find is found at p. Its work per byte of p is bounded whatever p and f hold, so a
// count of a long find stays linear. The C library's memmem does this where it has one
// (glibc, by the same two-way method); elsewhere TwoWayFind does.
#pragma once

#include <cstddef>
#include <cstring>

const unsigned char *TwoWayFind(const unsigned char *p, size_t n, const unsigned char *f, size_t lf);

inline const unsigned char *FindBytes(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
#if defined(__GLIBC__)
    return static_cast<const unsigned char *>(memmem(p, n, f, lf));
#else
    return TwoWayFind(p, n, f, lf);
#endif
}
