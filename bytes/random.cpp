// RandomBytesStringQLX: bytes drawn from the C library's rand, one value per byte in
// order, from the generator seeded once at load. Nothing here reseeds it, so calls in a
// row continue one sequence. The bytes are predictable: not for keys or passwords.
#include <cstdlib>

#include "bytes/bytes.h"
#include "platform/heap.h"

namespace {

constexpr int kPrintableCount = 0x80 - kPrintableFirst;  // 0x20 to 0x7F, 0x7F included

}  // namespace

// Length bytes tagged ASCII (all 0x20 to 0x7F) when ASCII is true, else any byte values
// tagged binary. Nil for a Length of 0 or less, or when the buffer cannot be had.
// ASCII is taken as a plain byte: the host's true is any byte but 0, and a C++ bool
// holding another value than 1 may read as false.
extern "C" HostString RandomBytesStringQLX(int32_t Length, uint8_t ASCII) {
    if (Length <= 0) return nullptr;
    const bool ascii = ASCII != 0;
    // Every byte is drawn before the block is read.
    auto *out = static_cast<unsigned char *>(HeapAlloc(static_cast<size_t>(Length)));
    if (out == nullptr) return nullptr;
    const size_t n = static_cast<size_t>(Length);
    if (ascii) {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rand() % kPrintableCount + kPrintableFirst);
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rand() & 0xFF);
    }
    HostString result = MakeHostString(out, Length, ascii ? EncodingASCII : EncodingUnknown);
    HeapFree(out);
    return result;
}
