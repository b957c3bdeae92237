// The byte-range scans and the printable filter in their plain form, which states the
// behaviour: each byte is judged alone, against the range of its mode, so the order in
// which the faster forms (word/, sse2/, avx2/, altivec/) look at bytes cannot change an
// answer; a scan may look at whole blocks before it stops, which is only ever reading
// more of the input. Those forms load their last partial block again, overlapping the one
// before, so nothing past the input is read.
#include "bytes/ascii_scan.h"

#include "bytes/bytes.h"

namespace {

constexpr unsigned char kPrintableLast = 0x7F;

struct ByteRange {
    unsigned char first;
    unsigned char last;
};

// Indexed by mode: 7-bit; printable 7-bit; no control bytes below 0x20.
constexpr ByteRange kModeRanges[] = {{0x00, 0x7F}, {kPrintableFirst, kPrintableLast}, {kPrintableFirst, 0xFF}};
static_assert(sizeof kModeRanges / sizeof kModeRanges[0] == 3, "modes 0, 1 and 2");

constexpr bool IsPrintable(unsigned char c) { return c >= kPrintableFirst && c <= kPrintableLast; }

template <int mode>
bool PlainInRange(const unsigned char *p, size_t n) {
    const ByteRange range = kModeRanges[mode];
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < range.first || p[i] > range.last) return false;
    }
    return true;
}

void PlainReplace(unsigned char *out, const unsigned char *p, size_t n, unsigned char replacement) {
    for (size_t i = 0; i < n; ++i) out[i] = IsPrintable(p[i]) ? p[i] : replacement;
}

}  // namespace

const AsciiKernels kAsciiPlain = {{PlainInRange<0>, PlainInRange<1>, PlainInRange<2>}, PlainReplace};

const AsciiKernels &AsciiKernelsFor(Isa isa) { return *KernelsFor(isa).ascii; }
