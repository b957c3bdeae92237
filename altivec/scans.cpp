// The AltiVec forms of the byte scans: the ASCII range tests and the printable filter,
// the HTML readiness test and the occurrence count. As in the other forms, a test looks
// at whole blocks before it answers, the last partial vector of a test is loaded again
// over the one before it, and inputs shorter than a vector go through the word form.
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
    if (n < 16) return kAsciiWord.inRange[mode](p, n);
    const VectorIn in = VectorInAt(p);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        VecU8 x[4];
        Load4(in, i, x);
        const VecMask8 bad = vec_or(vec_or(Outside<mode>(x[0]), Outside<mode>(x[1])),
                                    vec_or(Outside<mode>(x[2]), Outside<mode>(x[3])));
        if (Any(bad)) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (Any(Outside<mode>(Load(in, i)))) return false;
    }
    return i == n || !Any(Outside<mode>(LoadU(p + n - 16)));
}

__attribute__((noinline)) void ReplaceVectors(unsigned char *out, const unsigned char *p, size_t n,
                                              unsigned char replacement) {
    const VecU8 r = Splat8(replacement);
    VectorOut o;
    VectorOutOpen(&o, out);
    VectorStream in = VectorStreamAt(p);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const VecU8 x = Next(&in);
        VectorOutPut(&o, vec_sel(x, r, Outside<1>(x)));
    }
    kAsciiWord.replace(VectorOutClose(&o), p + i, n - i, replacement);
}

void Replace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    if (n < 32) return kAsciiWord.replace(out, p, n, replacement);  // below this the stream costs more
    return ReplaceVectors(out, p, n, replacement);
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
    if (n < 16) return kHtmlReadyWord.ready(p, n);
    const VectorIn in = VectorInAt(p);
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        VecU8 x[4];
        Load4(in, i, x);
        const VecMask8 m = vec_or(vec_or(Marked(x[0]), Marked(x[1])), vec_or(Marked(x[2]), Marked(x[3])));
        if (Any(m)) return false;
    }
    for (; i + 16 <= n; i += 16) {
        if (Any(Marked(Load(in, i)))) return false;
    }
    return i == n || !Any(Marked(LoadU(p + n - 16)));
}

// ---- Occurrence count ---------------------------------------------------------------
// As in the other forms: a byte by adding up matching lanes, a longer find through its
// first and last bytes with each candidate checked in order. Loads stop at the input's
// end; what the last whole vector cannot reach goes through the plain scan.

size_t CountByte(const unsigned char *p, size_t n, unsigned char c) {
    if (n < 16) return kCountWord.countByte(p, n, c);  // the stream reads from p on
    const VecU8 needle = Splat8(c);
    VectorStream in = VectorStreamAt(p);
    size_t count = 0, i = 0;
    while (i + 16 <= n) {
        // Each lane counts up to 255 matches before the lanes are added up.
        VecU8 lanes = Splat8(0);
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            lanes = vec_sub(lanes, reinterpret_cast<VecU8>(vec_cmpeq(Next(&in), needle)));
        }
        count += SumLanes(lanes);
    }
    for (; i < n; ++i) count += p[i] == c;
    return count;
}

// The positions where the find's first and last bytes both stand are checked in full, in
// order. kAll counts every one that matches; otherwise a match passes over the positions
// it covers, as the left-to-right scan does.
template <bool kAll>
__attribute__((noinline)) size_t CountCandidatesVectors(const unsigned char *p, size_t n, const unsigned char *f,
                                                        size_t lf) {
    const VecU8 first = Splat8(f[0]), last = Splat8(f[lf - 1]);
    VectorStream heads = VectorStreamAt(p), tails = VectorStreamAt(p + lf - 1);
    size_t count = 0, next = 0, i = 0;
    for (; i + lf - 1 + 16 <= n; i += 16) {
        const VecMask8 m = vec_and(vec_cmpeq(Next(&heads), first), vec_cmpeq(Next(&tails), last));
        if (!Any(m)) continue;
        for (uint32_t bits = MaskBits(m); bits != 0;) {
            const int lead = __builtin_clz(bits) - 16;  // the lane, counted from the first
            bits &= ~(0x8000u >> lead);
            const size_t at = i + static_cast<size_t>(lead);
            if ((kAll || at >= next) && memcmp(p + at + 1, f + 1, lf - 2) == 0) {
                ++count;
                next = at + lf;
            }
        }
    }
    return kAll ? count + PlainCountAllFrom(p, n, f, lf, i) : count + PlainCountShortFrom(p, n, f, lf, i, next);
}

template <bool kAll>
size_t CountCandidates(const unsigned char *p, size_t n, const unsigned char *f, size_t lf) {
    if (n < 48) return kAll ? kCountWord.countAll(p, n, f, lf) : kCountWord.countShort(p, n, f, lf);
    return CountCandidatesVectors<kAll>(p, n, f, lf);
}

}  // namespace

extern const AsciiKernels kAsciiAltivec = {{InRange<0>, InRange<1>, InRange<2>}, Replace};
extern const HtmlReadyKernels kHtmlReadyAltivec = {Ready};
// Every position through the candidates too: comparing every byte of the find at every
// position would take an unaligned load for each.
extern const CountKernels kCountAltivec = {CountByte, CountCandidates<false>, CountCandidates<true>};
