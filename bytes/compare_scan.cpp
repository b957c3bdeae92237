// The byte comparison in its plain form, which states the behaviour: the first byte that
// differs decides, as an unsigned value; no difference is 0.
#include "bytes/compare_scan.h"

namespace {

int PlainCompare(const void *x, const void *y, size_t n) {
    const auto *a = static_cast<const unsigned char *>(x);
    const auto *b = static_cast<const unsigned char *>(y);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

const CompareKernels kComparePlain = {PlainCompare, 0};

const CompareKernels &CompareKernelsFor(Isa isa) { return *KernelsFor(isa).compare; }
