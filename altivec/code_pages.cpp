// The AltiVec forms of the code-table loops. Bytes outside 0x80-0x9F are their own units
// in both directions (CodePage says what else may be assumed), so sixteen bytes are
// widened at once, and Windows-1252's 32 bytes there are looked up in lanes: a permute
// indexes 32 bytes by the low five bits, which are the byte's place among the 32. Units
// are big-endian here, so a unit's high byte comes first in memory and in lane order.
#include "altivec/kernels.h"
#include "altivec/vector.h"
#include "charsets/code_page_codec.h"

namespace {

__attribute__((noinline)) void DecodeVectors(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    const VecU8 zero = Splat8(0);
    const VecU8 low0 = LoadU(page.c1Low), low1 = LoadU(page.c1Low + 16);
    const VecU8 high0 = LoadU(page.c1High), high1 = LoadU(page.c1High + 16);
    VectorOut o;
    VectorOutOpen(&o, reinterpret_cast<unsigned char *>(out));
    VectorStream in = VectorStreamAt(bytes);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const VecU8 x = Next(&in);
        VecU8 hi = zero, lo = x;
        if (!page.c1Identity) {
            const VecMask8 c1 = vec_cmpeq(vec_and(x, Splat8(0xE0)), Splat8(0x80));
            hi = vec_and(vec_perm(high0, high1, x), reinterpret_cast<VecU8>(c1));
            lo = vec_sel(x, vec_perm(low0, low1, x), c1);
        }
        VectorOutPut(&o, vec_mergeh(hi, lo));
        VectorOutPut(&o, vec_mergel(hi, lo));
    }
    kCodePageWord.decode(bytes + i, n - i, page, reinterpret_cast<char *>(VectorOutClose(&o)));
}

void Decode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    if (n < 64) return kCodePagePlain.decode(bytes, n, page, out);  // below these sizes the stream costs more
    return DecodeVectors(bytes, n, page, out);
}

// Unsigned 16-bit lanes with first <= x <= last.
inline VecMask16 Within(VecU16 x, uint16_t first, uint16_t last) {
    return vec_cmplt(vec_sub(x, Splat16(first)), Splat16(static_cast<uint16_t>(last - first + 1)));
}

// The lanes of units that are their own bytes: below U+0100, and outside U+0080-U+009F
// unless those are bytes too.
inline VecMask16 Kept(VecU16 v, bool c1Identity) {
    const VecMask16 narrow = vec_cmplt(v, Splat16(0x100));
    if (c1Identity) return narrow;
    return vec_andc(narrow, Within(v, 0x80, 0x9F));
}

// Sixteen units at a time: all their own bytes go out as one vector, none of them a byte
// (nor one of the units from U+0100 up that may have one) go by, and a mix goes through
// the word form.
__attribute__((noinline)) size_t EncodeVectors(const unsigned char *units, size_t count, const CodePage &page,
                                               char *out) {
    unsigned char *const begin = reinterpret_cast<unsigned char *>(out);
    VectorOut o;
    VectorOutOpen(&o, begin);
    VectorStream in = VectorStreamAt(units);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const VecU16 a = reinterpret_cast<VecU16>(Next(&in));
        const VecU16 b = reinterpret_cast<VecU16>(Next(&in));
        const VecMask16 ka = Kept(a, page.c1Identity), kb = Kept(b, page.c1Identity);
        if (vec_all_ne(reinterpret_cast<VecU16>(vec_and(ka, kb)), Splat16(0))) {
            VectorOutPut(&o, vec_pack(a, b));
            continue;
        }
        VecMask16 any = vec_or(ka, kb);
        if (!page.c1Identity) {
            any = vec_or(any, vec_or(vec_or(Within(a, page.specialFirst, page.specialLast),
                                            Within(a, page.specialFirst2, page.specialLast2)),
                                     vec_or(Within(b, page.specialFirst, page.specialLast),
                                            Within(b, page.specialFirst2, page.specialLast2))));
        }
        if (!Any(any)) continue;
        unsigned char *at = VectorOutClose(&o);
        at += kCodePageWord.encode(units + 2 * i, 16, page, reinterpret_cast<char *>(at));
        VectorOutOpen(&o, at);
    }
    unsigned char *at = VectorOutClose(&o);
    at += kCodePageWord.encode(units + 2 * i, count - i, page, reinterpret_cast<char *>(at));
    return static_cast<size_t>(at - begin);
}

size_t Encode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    if (count < 16) return kCodePagePlain.encode(units, count, page, out);
    return EncodeVectors(units, count, page, out);
}

}  // namespace

extern const CodePageKernels kCodePageAltivec = {Decode, Encode};
