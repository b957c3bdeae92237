// EncodingToHexQLX and DecodingFromHexQLX: bytes as two upper-case digits each, and
// back. Both work on the bytes as stored; no character set is converted. The decoder is
// lenient by design: it reads the text pair by pair, a byte that is no hex digit counts
// as 0, separators are not recognised, and an odd last byte is dropped.
#include "frame/hex_digits.h"
#include "hex/hex.h"
#include "hex/hex_kernels.h"
#include "frame/result_scratch.h"
#include "platform/heap.h"

namespace {

// Every byte that is not 0-9, A-F or a-f reads as 0.
constexpr HexValueTable kDigitValues = MakeHexValueTable(0);
static_assert(kDigitValues.value[int{'f'}] == 15 && kDigitValues.value[int{'G'}] == 0 && kDigitValues.value[int{'9'}] == 9,
              "digit values");

void PlainEncode(char *out, const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) WriteHexByte(out + 2 * i, p[i]);
}

void PlainDecode(unsigned char *out, const unsigned char *p, size_t m) {
    for (size_t k = 0; k < m; ++k) {
        out[k] = static_cast<unsigned char>(16 * kDigitValues.value[p[2 * k]] + kDigitValues.value[p[2 * k + 1]]);
    }
}

}  // namespace

void HexLinesPlain(unsigned char *out, const unsigned char *p, size_t count, unsigned char spacer, unsigned char last) {
    for (size_t k = 0; k < count; ++k, p += kHexLineBytes, out += 3 * kHexLineBytes) {
        for (size_t g = 0; g < kHexLineBytes; ++g) {
            WriteHexByte(out + 3 * g, p[g]);
            out[3 * g + 2] = spacer;
        }
        out[3 * kHexLineBytes - 1] = last;
    }
}

const HexKernels kHexPlain = {PlainEncode, PlainDecode, HexLinesPlain, HexKernels::Blocks::None, nullptr};

const HexKernels &HexKernelsFor(Isa isa) { return *KernelsFor(isa).hex; }

// 2 x n digits tagged ASCII. Nil for nil or empty s, for a text that would be longer
// than the host's signed 32-bit length, or when the block cannot be had.
extern "C" HostString EncodingToHexQLX(HostString s) {
    if (s == nullptr || HostStringLength(s) <= 0) return nullptr;
    const int64_t n = HostStringLength(s);
    if (2 * n > INT32_MAX) return nullptr;
    // Every digit is written before the block is read.
    const ResultScratch scratch(static_cast<size_t>(2 * n));
    auto *out = reinterpret_cast<char *>(scratch.bytes());
    if (out == nullptr) return nullptr;
    Kernels().hex->encode(out, HostStringData(s), static_cast<size_t>(n));
    return MakeHostString(out, static_cast<int32_t>(2 * n), EncodingASCII);
}

// n / 2 bytes tagged binary. Nil for nil, or a text of fewer than two bytes, or when the
// block cannot be had.
extern "C" HostString DecodingFromHexQLX(HostString s) {
    if (s == nullptr || HostStringLength(s) < 2) return nullptr;
    const int32_t m = HostStringLength(s) / 2;
    const ResultScratch scratch(static_cast<size_t>(m));
    unsigned char *out = scratch.bytes();
    if (out == nullptr) return nullptr;
    Kernels().hex->decode(out, HostStringData(s), static_cast<size_t>(m));
    return MakeHostString(out, m, EncodingUnknown);
}
