// Crochemore and Perrin's two-way string matching: the find is cut at its critical
// factorisation, the right part is matched left to right and the left part right to
// left, and a mismatch moves by an amount that never lets a byte be read more than a
// bounded number of times. A table of the last place of each byte in the find moves
// past text that cannot end an occurrence, as Boyer and Moore's bad-character rule does.
#include "bytes/find_bytes.h"

namespace {

// The start and period of the maximal suffix of f under the byte order (greater) or its
// reverse; the start is one less than the suffix's first index, so may be SIZE_MAX.
void MaximalSuffix(const unsigned char *f, size_t lf, bool greater, size_t *start, size_t *period) {
    size_t ip = static_cast<size_t>(-1), jp = 0, k = 1, p = 1;
    while (jp + k < lf) {
        const unsigned char a = f[ip + k], b = f[jp + k];
        if (a == b) {
            if (k == p) {
                jp += p;
                k = 1;
            } else {
                ++k;
            }
        } else if (greater ? a > b : a < b) {
            jp += k;
            k = 1;
            p = jp - ip;
        } else {
            ip = jp++;
            k = p = 1;
        }
    }
    *start = ip;
    *period = p;
}

}  // namespace

const unsigned char *TwoWayFind(const unsigned char *h, size_t n, const unsigned char *f, size_t lf) {
    if (lf == 0) return h;
    if (n < lf) return nullptr;
    // shift[c]: one past the last index of c in the find, 0 where c is not in it.
    size_t shift[256] = {};
    for (size_t i = 0; i < lf; ++i) shift[f[i]] = i + 1;

    size_t ms, p, ms2, p2;
    MaximalSuffix(f, lf, true, &ms, &p);
    MaximalSuffix(f, lf, false, &ms2, &p2);
    // The later of the two suffixes gives the critical factorisation (its +1 keeps -1 first).
    if (ms2 + 1 > ms + 1) {
        ms = ms2;
        p = p2;
    }
    // A periodic find keeps what it has matched of the left part across a move by its
    // period; any other moves by more than either part and keeps nothing.
    size_t memory0;
    if (memcmp(f, f + p, ms + 1) != 0) {
        memory0 = 0;
        p = (ms > lf - ms - 1 ? ms : lf - ms - 1) + 1;
    } else {
        memory0 = lf - p;
    }

    const unsigned char *const end = h + n;
    size_t memory = 0;
    while (static_cast<size_t>(end - h) >= lf) {
        const size_t last = shift[h[lf - 1]];
        if (last == 0) {
            h += lf;
            memory = 0;
            continue;
        }
        if (last != lf) {
            size_t k = lf - last;
            if (k < memory) k = memory;
            h += k;
            memory = 0;
            continue;
        }
        size_t k = ms + 1 > memory ? ms + 1 : memory;
        while (k < lf && f[k] == h[k]) ++k;
        if (k < lf) {
            h += k - ms;
            memory = 0;
            continue;
        }
        k = ms + 1;
        while (k > memory && f[k - 1] == h[k - 1]) --k;
        if (k <= memory) return h;
        h += p;
        memory = memory0;
    }
    return nullptr;
}
