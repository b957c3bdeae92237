// StringANDQLX, StringORQLX and StringXORQLX: a's bytes combined with b's, b repeated
// from its first byte as often as a needs; the result is as long as a, tagged binary.
//
// One routine does all three, in one of three ways chosen by b's length. A b of 1, 2 or
// 4 bytes repeats with a period that divides 4, so it fills one word that lines up with
// every aligned word of a; a b at least as long as a is taken word by word beside a;
// any other b is walked byte by byte. All three give the bytes of the plain definition.
// Words are moved with memcpy: the host's storage and the work buffer promise no
// alignment, and the last group of fewer than four bytes is never read as a word.
#include <cstring>

#include "bytes/bytes.h"
#include "platform/heap.h"

namespace {

enum class BitOp { And, Or, Xor };

template <BitOp op, typename T>
inline T Apply(T x, T y) {
    if (op == BitOp::And) return static_cast<T>(x & y);
    if (op == BitOp::Or) return static_cast<T>(x | y);
    return static_cast<T>(x ^ y);
}

template <BitOp op>
inline void CombineWord(unsigned char *out, const unsigned char *a, uint32_t b) {
    uint32_t w;
    memcpy(&w, a, 4);
    w = Apply<op>(w, b);
    memcpy(out, &w, 4);
}

// Nil when a or b is nil or empty, or when the work buffer cannot be had.
template <BitOp op>
HostString CombineStrings(HostString a, HostString b) {
    if (a == nullptr || b == nullptr) return nullptr;
    const int32_t la = HostStringLength(a);
    const int32_t lb = HostStringLength(b);
    if (la <= 0 || lb <= 0) return nullptr;
    const unsigned char *pa = HostStringData(a);
    const unsigned char *pb = HostStringData(b);
    // la + 5 zero-filled bytes, of which only la are written: the five spare bytes keep
    // the heap request at the size the function's contract names; nothing here reads them.
    auto *out = static_cast<unsigned char *>(HeapCalloc(static_cast<size_t>(la) + 5, 1));
    if (out == nullptr) return nullptr;

    const size_t n = static_cast<size_t>(la);
    const size_t words = n & ~static_cast<size_t>(3);
    if (lb == 1 || lb == 2 || lb == 4) {
        // b's bytes in their memory order, so the word is the same on either byte order.
        unsigned char pattern[4];
        for (int k = 0; k < 4; ++k) pattern[k] = pb[k % lb];
        uint32_t w;
        memcpy(&w, pattern, 4);
        for (size_t i = 0; i < words; i += 4) CombineWord<op>(out + i, pa + i, w);
        for (size_t i = words; i < n; ++i) out[i] = Apply<op>(pa[i], pattern[i - words]);
    } else if (lb >= la) {
        for (size_t i = 0; i < words; i += 4) {
            uint32_t w;
            memcpy(&w, pb + i, 4);
            CombineWord<op>(out + i, pa + i, w);
        }
        for (size_t i = words; i < n; ++i) out[i] = Apply<op>(pa[i], pb[i]);
    } else {
        const size_t m = static_cast<size_t>(lb);
        for (size_t i = 0, j = 0; i < n; ++i) {
            out[i] = Apply<op>(pa[i], pb[j]);
            if (++j == m) j = 0;
        }
    }

    HostString result = MakeHostString(out, la, EncodingUnknown);
    HeapFree(out);
    return result;
}

}  // namespace

extern "C" HostString StringANDQLX(HostString a, HostString b) { return CombineStrings<BitOp::And>(a, b); }

extern "C" HostString StringORQLX(HostString a, HostString b) { return CombineStrings<BitOp::Or>(a, b); }

extern "C" HostString StringXORQLX(HostString a, HostString b) { return CombineStrings<BitOp::Xor>(a, b); }
