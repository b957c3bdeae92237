// The AltiVec forms of hex encoding and decoding. A byte's two digits are looked up by a
// permute over the sixteen digits and merged in memory order, which on this big-endian
// processor is also lane order; digits are read back by range tests, any other byte
// counting as 0, as in the plain form.
#include "altivec/kernels.h"
#include "altivec/vector.h"
#include "hex/hex_kernels.h"

namespace {

const VecU8 kDigits = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The digits of the high and the low halves of each byte.
inline VecU8 HighDigits(VecU8 x) { return vec_perm(kDigits, kDigits, vec_sr(x, Splat8(4))); }
inline VecU8 LowDigits(VecU8 x) { return vec_perm(kDigits, kDigits, x); }  // permutes read the low bits alone

__attribute__((noinline)) void EncodeVectors(char *out, const unsigned char *p, size_t n) {
    VectorOut o;
    VectorOutOpen(&o, reinterpret_cast<unsigned char *>(out));
    VectorStream in = VectorStreamAt(p);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const VecU8 x = Next(&in);
        const VecU8 hi = HighDigits(x), lo = LowDigits(x);
        VectorOutPut(&o, vec_mergeh(hi, lo));
        VectorOutPut(&o, vec_mergel(hi, lo));
    }
    kHexWord.encode(reinterpret_cast<char *>(VectorOutClose(&o)), p + i, n - i);
}

void Encode(char *out, const unsigned char *p, size_t n) {
    if (n < 32) return kHexWord.encode(out, p, n);  // below these sizes the stream costs more
    return EncodeVectors(out, p, n);
}

// Each character's digit value, 0 for a character that is no digit.
inline VecU8 Values(VecU8 c) {
    const VecU8 decimal = vec_sub(c, Splat8('0'));
    const VecU8 letter = vec_sub(vec_or(c, Splat8(0x20)), Splat8('a'));  // either case
    const VecMask8 isDecimal = vec_cmplt(decimal, Splat8(10));
    const VecMask8 isLetter = vec_cmplt(letter, Splat8(6));
    return vec_or(vec_and(decimal, reinterpret_cast<VecU8>(isDecimal)),
                  vec_and(vec_add(letter, Splat8(10)), reinterpret_cast<VecU8>(isLetter)));
}

__attribute__((noinline)) void DecodeVectors(unsigned char *out, const unsigned char *p, size_t m) {
    const VecU8 evens = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
    const VecU8 odds = vec_add(evens, Splat8(1));
    VectorOut o;
    VectorOutOpen(&o, out);
    VectorStream in = VectorStreamAt(p);
    size_t k = 0;
    for (; k + 16 <= m; k += 16) {
        const VecU8 a = Values(Next(&in)), b = Values(Next(&in));
        VectorOutPut(&o, vec_or(vec_sl(vec_perm(a, b, evens), Splat8(4)), vec_perm(a, b, odds)));
    }
    kHexWord.decode(VectorOutClose(&o), p + 2 * k, m - k);
}

void Decode(unsigned char *out, const unsigned char *p, size_t m) {
    if (m < 32) return kHexPlain.decode(out, p, m);
    return DecodeVectors(out, p, m);
}

// A run's 32 digits are spread to their 48 places by permutes over both digit vectors; a
// place whose index is 32 or more takes 0 and then the spacer, or the last byte.
__attribute__((noinline)) void LinesVectors(unsigned char *out, const unsigned char *p, size_t count,
                                            unsigned char spacer, unsigned char last) {
    constexpr unsigned char S = 0xFF;  // a spacer's place: no digit
    const VecU8 i0 = {0, 1, S, 2, 3, S, 4, 5, S, 6, 7, S, 8, 9, S, 10};
    const VecU8 i1 = {11, S, 12, 13, S, 14, 15, S, 16, 17, S, 18, 19, S, 20, 21};
    const VecU8 i2 = {S, 22, 23, S, 24, 25, S, 26, 27, S, 28, 29, S, 30, 31, S};
    const VecU8 sp = Splat8(spacer);
    // The third vector ends with the last byte in place of a spacer.
    const VecU8 lastLane = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    const VecU8 s2 = vec_sel(sp, Splat8(last), lastLane);
    const VecMask8 p0 = vec_cmpeq(i0, Splat8(S)), p1 = vec_cmpeq(i1, Splat8(S)), p2 = vec_cmpeq(i2, Splat8(S));
    VectorOut o;
    VectorOutOpen(&o, out);
    VectorStream in = VectorStreamAt(p);
    for (size_t k = 0; k < count; ++k) {
        const VecU8 x = Next(&in);
        const VecU8 hi = HighDigits(x), lo = LowDigits(x);
        const VecU8 d0 = vec_mergeh(hi, lo), d1 = vec_mergel(hi, lo);  // digits 0-15, 16-31
        VectorOutPut(&o, vec_sel(vec_perm(d0, d1, i0), sp, p0));
        VectorOutPut(&o, vec_sel(vec_perm(d0, d1, i1), sp, p1));
        VectorOutPut(&o, vec_sel(vec_perm(d0, d1, i2), s2, p2));
    }
    VectorOutClose(&o);
}

void Lines(unsigned char *out, const unsigned char *p, size_t count, unsigned char spacer, unsigned char last) {
    if (count < 4) return kHexPlain.lines(out, p, count, spacer, last);
    return LinesVectors(out, p, count, spacer, last);
}

}  // namespace

extern const HexKernels kHexAltivec = {Encode, Decode, Lines, HexKernels::Blocks::Copies, nullptr};
