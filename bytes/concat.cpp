// ConcatBinaryStringsQLX in its five forms, over one routine of six parts: the bytes are
// joined as they lie, zero bytes and all, whatever the parts' encodings, and the result
// is tagged binary. A nil part adds nothing.
#include <cstring>

#include "bytes/bytes.h"
#include "platform/heap.h"

namespace {

constexpr int kParts = 6;

// Nil when every part is nil or empty, when the joined length would not fit the host's
// signed 32-bit length, or when the work buffer cannot be had.
HostString ConcatParts(HostString a, HostString b, HostString c, HostString d, HostString e, HostString f) {
    const HostString parts[kParts] = {a, b, c, d, e, f};
    // Each length is read once, and the sum is checked as it grows: six lengths below
    // 2^31 need no wider integer (which takes two registers on a 32-bit processor).
    int32_t lengths[kParts];
    int32_t total = 0;
    for (int k = 0; k < kParts; ++k) {
        const int32_t n = HostStringLength(parts[k]);
        lengths[k] = n > 0 ? n : 0;
        if (lengths[k] > INT32_MAX - total) return nullptr;
        total += lengths[k];
    }
    if (total == 0) return nullptr;
    // total + 10 bytes, the size the function's contract names; the copies below write
    // the total before it is read and nothing reads the ten spare bytes, so the block is
    // not zero-filled first.
    auto *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(total) + 10));
    if (out == nullptr) return nullptr;
    size_t at = 0;
    for (int k = 0; k < kParts; ++k) {
        if (lengths[k] == 0) continue;
        memcpy(out + at, HostStringData(parts[k]), static_cast<size_t>(lengths[k]));
        at += static_cast<size_t>(lengths[k]);
    }
    HostString result = MakeHostString(out, total, EncodingUnknown);
    HeapFree(out);
    return result;
}

}  // namespace

extern "C" HostString ConcatBinaryStrings6QLX(HostString a, HostString b, HostString c, HostString d,
                                              HostString e, HostString f) {
    return ConcatParts(a, b, c, d, e, f);
}

extern "C" HostString ConcatBinaryStrings5QLX(HostString a, HostString b, HostString c, HostString d,
                                              HostString e) {
    return ConcatParts(a, b, c, d, e, nullptr);
}

extern "C" HostString ConcatBinaryStrings4QLX(HostString a, HostString b, HostString c, HostString d) {
    return ConcatParts(a, b, c, d, nullptr, nullptr);
}

extern "C" HostString ConcatBinaryStrings3QLX(HostString a, HostString b, HostString c) {
    return ConcatParts(a, b, c, nullptr, nullptr, nullptr);
}

extern "C" HostString ConcatBinaryStrings2QLX(HostString a, HostString b) {
    return ConcatParts(a, b, nullptr, nullptr, nullptr, nullptr);
}
