// The AltiVec forms of the byte scans: the ASCII range tests and the printable filter,
// the HTML readiness test and the occurrence count. As in the other forms, a test looks
// at whole blocks before it answers, the last partial vector of a test is loaded again
// over the one before it, and inputs shorter than a vector go through the plain loop.
#include "altivec/kernels.h"
#include "altivec/vector.h"
#include "bytes/ascii_scan.h"
#include "bytes/count_scan.h"
#include "html/ready_scan.h"

namespace {

// ---- ASCII ranges -------------------------------------------------------------------
// Mode 1 is one signed comparison: 0x20 to 0x7F are exactly the bytes that are 0x20 or
// more as signed values.

template <int mode>
inline VecMask8 Outside(VecU8 x) {
    if (mode == 0) return vec_cmpgt(x, Splat8(0x7F));
    if (mode == 1) return vec_cmplt(reinterpret_cast<VecS8>(x), vec_splats(static_cast<signed char>(0x20)));
    return vec_cmplt(x, Splat8(0x20));
}

template <int mode>
bool InRange(const unsigned char *p, size_t n) {
    if (n < 16) return kAsciiPlain.inRange[mode](p, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const VecMask8 bad = vec_or(vec_or(Outside<mode>(LoadU(p + i)), Outside<mode>(LoadU(p + i + 16))),
                                    vec_or(Outside<mode>(LoadU(p + i + 32)), Outside<mode>(LoadU(p + i + 48))));
        if (Any(bad)) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (Any(Outside<mode>(LoadU(p + i)))) return false;
    }
    return i == n || !Any(Outside<mode>(LoadU(p + n - 16)));
}

void Replace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    const VecU8 r = Splat8(replacement);
    VectorOut o;
    VectorOutOpen(&o, out);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const VecU8 x = LoadU(p + i);
        VectorOutPut(&o, vec_sel(x, r, Outside<1>(x)));
    }
    kAsciiPlain.replace(VectorOutClose(&o), p + i, n - i, replacement);
}

// ---- HTML readiness -----------------------------------------------------------------
// The five marked bytes pair up so that three equality tests find them: 0x26 and 0x27 are
// one value with the low bit set, 0x3C and 0x3E one value with bit 1 set, and 0x22 stands
// alone; bytes of 0x80 and above are the ones above 0x7F.

inline VecMask8 Marked(VecU8 x) {
    const VecMask8 q = vec_cmpeq(x, Splat8(0x22));
    const VecMask8 amp = vec_cmpeq(vec_or(x, Splat8(0x01)), Splat8(0x27));
    const VecMask8 angle = vec_cmpeq(vec_or(x, Splat8(0x02)), Splat8(0x3E));
    return vec_or(vec_or(q, amp), vec_or(angle, vec_cmpgt(x, Splat8(0x7F))));
}

bool Ready(const unsigned char *p, size_t n) {
    if (n < 16) return kHtmlReadyPlain.ready(p, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const VecMask8 m = vec_or(vec_or(Marked(LoadU(p + i)), Marked(LoadU(p + i + 16))),
                                  vec_or(Marked(LoadU(p + i + 32)), Marked(LoadU(p + i + 48))));
        if (Any(m)) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (Any(Marked(LoadU(p + i)))) return false;
    }
    return i == n || !Any(Marked(LoadU(p + n - 16)));
}

// ---- Occurrence count ---------------------------------------------------------------
// As in the other forms: a byte by adding up matching lanes, a short find through its
// first and last bytes with each candidate checked in order, a find without a border by
// comparing every byte of it at every position. Loads stop at the input's end; what the
// last whole vector cannot reach goes through the plain scan.

size_t CountByte(const unsigned char *p, size_t n, unsigned char c) {
    const VecU8 needle = Splat8(c);
    size_t count = 0, i = 0;
    while (i + 16 <= n) {
        // Each lane counts up to 255 matches before the lanes are added up.
        VecU8 lanes = Splat8(0);
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            lanes = vec_sub(lanes, reinterpret_cast<VecU8>(vec_cmpeq(LoadU(p + i), needle)));
        }
        count += SumLanes(lanes);
    }
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

size_t CountShort(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    const VecU8 first = Splat8(f[0]), last = Splat8(f[lf - 1]);
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + 16 <= n; i += 16) {
        const VecMask8 m = vec_and(vec_cmpeq(LoadU(p + i), first), vec_cmpeq(LoadU(p + i + lf - 1), last));
        if (!Any(m)) continue;
        for (uint32_t bits = MaskBits(m); bits != 0;) {
            const int lead = __builtin_clz(bits) - 16;  // the lane, counted from the first
            bits &= ~(0x8000u >> lead);
            const size_t at = i + static_cast<size_t>(lead);
            if (at >= next && memcmp(p + at + 1, f + 1, lf - 2) == 0) {
                ++count;
                next = at + lf;
            }
        }
    }
    return count + PlainCountShortFrom(p, n, f, lf, i, next);
}

size_t CountAll(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    VecU8 needle[kShortFind];
    for (size_t k = 0; k < lf; ++k) needle[k] = Splat8(f[k]);
    size_t count = 0, i = 0;
    while (i + lf - 1 + 16 <= n) {
        VecU8 lanes = Splat8(0);
        for (int r = 0; r < 255 && i + lf - 1 + 16 <= n; ++r, i += 16) {
            VecMask8 m = vec_cmpeq(LoadU(p + i), needle[0]);
            for (size_t k = 1; k < lf; ++k) m = vec_and(m, vec_cmpeq(LoadU(p + i + k), needle[k]));
            lanes = vec_sub(lanes, reinterpret_cast<VecU8>(m));
        }
        count += SumLanes(lanes);
    }
    return count + PlainCountAllFrom(p, n, f, lf, i);
}

}  // namespace

extern const AsciiKernels kAsciiAltivec = {{InRange<0>, InRange<1>, InRange<2>}, Replace};
extern const HtmlReadyKernels kHtmlReadyAltivec = {Ready};
extern const CountKernels kCountAltivec = {CountByte, CountShort, CountAll};
