// The AltiVec scans of the entity coders' UTF-16 passes: each gives the first unit from
// i on that ends a run of units copied as they are, or n. The passes around them, and the
// work done where a run ends, are the word forms' (word/entity_encode.cpp and
// word/entity_decode.cpp), built without AltiVec. Units are big-endian here, so a vector
// of bytes is eight units in lane order.
#include "altivec/kernels.h"
#include "altivec/vector.h"

namespace {

// The lane of the first unit marked, where one is.
inline size_t FirstUnit(VecMask16 m) {
    return static_cast<size_t>(__builtin_clz(MaskBits(reinterpret_cast<VecMask8>(m))) - 16) / 2;
}

// The units that do not stay as they are: from 0x80 on, and '"', '&', ''', '<', '>'.
// These pair up as in the readiness scan: 0x26 and 0x27 are one value with the low bit
// set, 0x3C and 0x3E one value with bit 1 set.
inline VecMask16 NeedsEncoding(VecU16 x) {
    const VecMask16 quote = vec_cmpeq(x, Splat16(0x22));
    const VecMask16 amp = vec_cmpeq(vec_or(x, Splat16(1)), Splat16(0x27));
    const VecMask16 angle = vec_cmpeq(vec_or(x, Splat16(2)), Splat16(0x3E));
    return vec_or(vec_or(quote, amp), vec_or(angle, vec_cmpgt(x, Splat16(0x7F))));
}

inline bool NeedsEncoding(uint16_t u) { return u >= 0x80 || u == '"' || u == '&' || u == '\'' || u == '<' || u == '>'; }

inline VecMask16 Ampersands(VecU16 x) { return vec_cmpeq(x, Splat16('&')); }

inline bool Ampersand(uint16_t u) { return u == '&'; }

// The next eight units of the stream.
inline VecU16 Units(VectorStream *in) { return reinterpret_cast<VecU16>(Next(in)); }

// Sixteen units a step while they last, then eight, then one at a time.
template <VecMask16 (*Marks)(VecU16), bool (*Marked)(uint16_t)>
size_t Scan(const unsigned char *data, size_t i, size_t n) {
    if (i + 8 <= n) {  // the stream reads from its start on
        VectorStream in = VectorStreamAt(data + 2 * i);
        for (; i + 16 <= n; i += 16) {
            const VecMask16 a = Marks(Units(&in)), b = Marks(Units(&in));
            if (Any(vec_or(a, b))) return Any(a) ? i + FirstUnit(a) : i + 8 + FirstUnit(b);
        }
        if (i + 8 <= n) {
            const VecMask16 a = Marks(Units(&in));
            if (Any(a)) return i + FirstUnit(a);
            i += 8;
        }
    }
    for (; i < n; ++i) {
        uint16_t u;
        memcpy(&u, data + 2 * i, 2);
        if (Marked(u)) return i;
    }
    return n;
}

}  // namespace

size_t EntityEncodeScanAltivec(const unsigned char *data, size_t i, size_t n) {
    return Scan<NeedsEncoding, NeedsEncoding>(data, i, n);
}

size_t EntityDecodeScanAltivec(const unsigned char *data, size_t i, size_t n) {
    return Scan<Ampersands, Ampersand>(data, i, n);
}
