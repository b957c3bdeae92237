// StringANDQLX, StringORQLX and StringXORQLX: a's bytes combined with b's, b repeated
// from its first byte as often as a needs; the result is as long as a, tagged binary.
//
// One routine does all three. The plain loop of bytes/bitwise_kernels.cpp is the
// statement of the work; the registered functions hand it to the fastest kernels, after
// a short b is laid out as a period of whole vectors; every form gives the same bytes on
// either byte order, reading nothing past a or b.

#include "bytes/bitwise_kernels.h"
#include "bytes/bytes.h"
#include "platform/heap.h"

namespace {

// Nil when a or b is nil or empty, or when the work buffer cannot be had.
template <int op>
HostString CombineStrings(HostString a, HostString b) {
    if (a == nullptr || b == nullptr) return nullptr;
    const int32_t la = HostStringLength(a);
    const int32_t lb = HostStringLength(b);
    if (la <= 0 || lb <= 0) return nullptr;
    // la + 5 bytes, of which only la are written: the five spare bytes keep the heap
    // request at the size the function's contract names; nothing here reads them, so the
    // block is not zero-filled first.
    auto *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(la) + 5));
    if (out == nullptr) return nullptr;
    const BitwiseKernels &kernels = *Kernels().bitwise;
    CombineRepeated(kernels, op, out, HostStringData(a), static_cast<size_t>(la), HostStringData(b),
                    static_cast<size_t>(lb));
    HostString result = MakeHostString(out, la, EncodingUnknown);
    HeapFree(out);
    return result;
}

}  // namespace

extern "C" HostString StringANDQLX(HostString a, HostString b) { return CombineStrings<0>(a, b); }

extern "C" HostString StringORQLX(HostString a, HostString b) { return CombineStrings<1>(a, b); }

extern "C" HostString StringXORQLX(HostString a, HostString b) { return CombineStrings<2>(a, b); }
