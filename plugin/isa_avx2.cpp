// AVX2, on x86, chosen where the processor and the system support it. The compiler's
// own static runtime answers, so the plug-in still depends on the C library alone.
#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/compare_scan.h"
#include "bytes/count_scan.h"
#include "charsets/code_page_codec.h"
#include "frame/cpu.h"
#include "hex/hex_kernels.h"
#include "html/ready_scan.h"
#include "html/tag_strip.h"
#include "html/utf16_pass.h"
#include "transfer/qp_codec.h"
#include "transfer/url_codec.h"

#if defined(RBSTRINGS_X86)
namespace {

// The answer includes whether the system saves the wide registers.
bool Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

extern const KernelSet kAvx2Set = {
    Isa::Avx2, "avx2", Runs,
    &kAsciiAvx2, &kBitwiseAvx2, &kCountAvx2, &kCodePageAvx2, &kHexAvx2,
    &kHtmlReadyAvx2, &kStripAvx2, &kEntityEncodeAvx2, &kEntityDecodeAvx2,
    &kUrlEncodeAvx2, &kUrlDecodeAvx2, &kQpEncodeAvx2, &kQpDecodeAvx2,
#if defined(__i386__)
    &kCompareAvx2,
#else
    &kCompareWord,
#endif
};

#endif
