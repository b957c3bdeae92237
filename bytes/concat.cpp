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
    int64_t total = 0;
    for (HostString s : parts) {
        if (s != nullptr && HostStringLength(s) > 0) total += HostStringLength(s);
    }
    if (total <= 0 || total > INT32_MAX) return nullptr;
    // total + 10 bytes, the size the function's contract names; the copies below write
    // the total before it is read and nothing reads the ten spare bytes, so the block is
    // not zero-filled first.
    auto *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(total) + 10));
    if (out == nullptr) return nullptr;
    size_t at = 0;
    for (HostString s : parts) {
        if (s == nullptr || HostStringLength(s) <= 0) continue;
        const size_t n = static_cast<size_t>(HostStringLength(s));
        memcpy(out + at, HostStringData(s), n);
        at += n;
    }
    HostString result = MakeHostString(out, static_cast<int32_t>(total), EncodingUnknown);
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
