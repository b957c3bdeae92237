// SSE2, on x86 at either width. SSE2 alone has no byte shuffle, so the URL encoder's packed entries,
// a byte at a time, are the fastest form it has there.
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

// Always on x86-64; on 32-bit x86, from the processor's answer.
bool Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

}  // namespace

extern const KernelSet kSse2Set = {
    Isa::Sse2, "sse2", Runs,
    &kAsciiSse2, &kBitwiseSse2, &kCountSse2, &kCodePageSse2, &kHexSse2,
    &kHtmlReadySse2, &kStripSse2, &kEntityEncodeSse2, &kEntityDecodeSse2,
    &kUrlEncodeWord, &kUrlDecodeSse2, &kQpEncodeSse2, &kQpDecodeSse2, &kCompareWord,
};

#endif
