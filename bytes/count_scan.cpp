// The occurrence count in its plain form, which states the behaviour: at each position a
// full match counts and the scan goes on past it, a mismatch moves one byte. The faster
// forms (word/, sse2/, avx2/, altivec/) look for a longer find through its first and last
// bytes at once, check each position where both agree in full, in order, and pass over
// the positions a match covers, so the count is exactly the left-to-right scan's. A find
// that has no border cannot overlap itself, so its count is the number of positions
// where it begins. Their loads stop at the input's end: the positions whose last byte
// would lie beyond the last whole block go through the plain scan.
#include "bytes/count_scan.h"

#include <cstring>

#include "bytes/find_bytes.h"

namespace {

// The whole find compared at once, as the plain scan states it.
inline bool MatchesWhole(const unsigned char *q, const unsigned char *f, size_t lf) { return memcmp(q, f, lf) == 0; }

// Whether the lf bytes at q (2 or more) are the find's, its first and last bytes first:
// the same answer, with no call where they differ, for the faster forms' last positions.
inline bool MatchesAt(const unsigned char *q, const unsigned char *f, size_t lf) {
    return q[0] == f[0] && q[lf - 1] == f[lf - 1] && memcmp(q + 1, f + 1, lf - 2) == 0;
}

// The left-to-right scan: a full match counts and the scan goes on just past it; a
// mismatch moves on by one byte.
template <bool (*Matches)(const unsigned char *, const unsigned char *, size_t)>
size_t CountShortFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i, size_t next) {
    size_t count = 0;
    if (i < next) i = next;
    while (i + lf <= n) {
        if (Matches(p + i, f, lf)) {
            ++count;
            i += lf;
        } else {
            ++i;
        }
    }
    return count;
}

template <bool (*Matches)(const unsigned char *, const unsigned char *, size_t)>
size_t CountAllFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i) {
    size_t count = 0;
    for (; i + lf <= n; ++i) count += Matches(p + i, f, lf);
    return count;
}

}  // namespace

size_t PlainCountShortFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i, size_t next) {
    return CountShortFrom<MatchesWhole>(p, n, f, lf, i, next);
}

size_t PlainCountAllFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i) {
    return CountAllFrom<MatchesWhole>(p, n, f, lf, i);
}

size_t QuickCountShortFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i, size_t next) {
    return CountShortFrom<MatchesAt>(p, n, f, lf, i, next);
}

size_t QuickCountAllFrom(const unsigned char *p, size_t n, const unsigned char *f, size_t lf, size_t i) {
    return CountAllFrom<MatchesAt>(p, n, f, lf, i);
}

namespace {

size_t PlainCountByte(const unsigned char *p, size_t n, unsigned char c) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += p[i] == c;
    return count;
}

size_t PlainCountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    return PlainCountShortFrom(p, n, f, lf, 0, 0);
}

size_t PlainCountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    return PlainCountAllFrom(p, n, f, lf, 0);
}

}  // namespace

const CountKernels kCountPlain = {PlainCountByte, PlainCountShort, PlainCountAll};

namespace {

// Whether some proper beginning of f is also its end, which is what lets two
// occurrences overlap.
bool HasBorder(const unsigned char *f, size_t lf) {
    for (size_t d = 1; d < lf; ++d) {
        if (memcmp(f, f + d, lf - d) == 0) return true;
    }
    return false;
}

}  // namespace

const CountKernels &CountKernelsFor(Isa isa) { return *KernelsFor(isa).count; }

size_t CountOccurrences(const CountKernels &k, const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    if (lf == 0 || n < lf) return 0;
    if (lf == 1) return k.countByte(p, n, f[0]);
    if (lf <= kShortFind) return HasBorder(f, lf) ? k.countShort(p, n, f, lf) : k.countAll(p, n, f, lf);
    // FindBytes does bounded work per text byte (two-way search for long patterns), so the
    // count stays linear where the plain scan costs n times lf.
    size_t count = 0;
    const unsigned char *end = p + n;
    while (static_cast<size_t>(end - p) >= lf) {
        const unsigned char *hit = FindBytes(p, static_cast<size_t>(end - p), f, lf);
        if (hit == nullptr) break;
        ++count;
        p = hit + lf;
    }
    return count;
}
