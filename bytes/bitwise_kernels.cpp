// The bitwise combination in its plain form, which states the behaviour, and the laying
// out of a short b as a period. The faster forms (word/, sse2/, avx2/, altivec/) compute
// their last partial block again over the one before it, from the same bytes, so nothing
// past a, b or out is touched; runs shorter than a block go through the plain loop.
#include "bytes/bitwise_kernels.h"

#include <cstring>

namespace {

// One byte of a combined with one of b: op 0 AND, 1 OR, 2 XOR.
template <int op>
inline unsigned char Combined(unsigned char x, unsigned char y) {
    return static_cast<unsigned char>(op == 0 ? x & y : op == 1 ? x | y : x ^ y);
}

template <int op>
void PlainCombine(unsigned char *out, const unsigned char *a, const unsigned char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = Combined<op>(a[i], b[i]);
}

// The period is a whole number of b's, and for a b of up to 64 bytes also a whole number
// of 32-byte vectors, so every run but the last is whole vectors; 2048 bytes hold it.
constexpr size_t kPeriodRoom = 2048;

size_t PeriodLength(size_t lb) {
    if (lb <= 64) {
        // lb's largest power-of-two factor, up to 32, is its greatest common divisor with
        // 32, so a shift does what Euclid's method took four divisions to for a b of 3.
        const int twos = __builtin_ctz(static_cast<unsigned>(lb));
        size_t period = (lb >> (twos < 5 ? twos : 5)) * 32;  // lb and 32 both divide it
        while (period < 512) period *= 2;
        return period;
    }
    return (1024 + lb - 1) / lb * lb;  // below 2048 for lb below 1024
}

}  // namespace

const BitwiseKernels kBitwisePlain = {{PlainCombine<0>, PlainCombine<1>, PlainCombine<2>}};

const BitwiseKernels &BitwiseKernelsFor(Isa isa) { return *KernelsFor(isa).bitwise; }

namespace {

// One operation's loop over a's bytes and b's, b from its start again at its end; the
// operation fixed, so that no byte chooses it.
template <int kOp>
void CombineShort(unsigned char *out, const unsigned char *a, size_t n, const unsigned char *b, size_t lb) {
    for (size_t i = 0, j = 0; i < n; ++i) {
        out[i] = Combined<kOp>(a[i], b[j]);
        if (++j == lb) j = 0;
    }
}

}  // namespace

void CombineRepeated(const BitwiseKernels &k, int op, unsigned char *out, const unsigned char *a, size_t n,
                     const unsigned char *b, size_t lb) {
    const auto combine = k.combine[op];
    if (lb >= n) return combine(out, a, b, n);
    if (n <= 16) {
        // A short a straight from the key: a period laid out byte by byte and read back
        // as one vector waits for the stores to land, which cost more than these bytes.
        return op == 0 ? CombineShort<0>(out, a, n, b, lb) : op == 1 ? CombineShort<1>(out, a, n, b, lb)
                                                                     : CombineShort<2>(out, a, n, b, lb);
    }
    unsigned char room[kPeriodRoom];
    const unsigned char *period = b;
    size_t length = lb;
    if (lb < 1024) {
        // Only as much of the period as a needs, so that a short a pays for its own bytes
        // alone: a few bytes one by one, more by copies that each double what is laid out.
        length = PeriodLength(lb);
        const size_t laid = n < length ? n : length;
        size_t have = lb;
        if (lb <= 16) {
            have = laid <= 16 ? laid : 16 / lb * lb;
            for (size_t at = 0, j = 0; at < have; ++at) {
                room[at] = b[j];
                if (++j == lb) j = 0;
            }
        } else {
            memcpy(room, b, lb);
        }
        for (; have < laid; have *= 2) memcpy(room + have, room, laid - have < have ? laid - have : have);
        period = room;
    }
    for (size_t i = 0; i < n; i += length) combine(out + i, a + i, period, n - i < length ? n - i : length);
}
