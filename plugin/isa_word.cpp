// The word forms: ordinary integers, for every processor.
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

namespace {

// No processor check is needed, since ordinary integers work everywhere, so a search that reaches
// this record goes no further.
bool Runs() { return true; }

}  // namespace

// The initialisers are positional, so the kernels must keep the other records' order; extern lets
// plugin/kernel_sets.cpp link to this const object.
extern const KernelSet kWordSet = {
    Isa::Word, "word", Runs,
    &kAsciiWord, &kBitwiseWord, &kCountWord, &kCodePageWord, &kHexWord,
    &kHtmlReadyWord, &kStripWord, &kEntityEncodeWord, &kEntityDecodeWord,
    &kUrlEncodeWord, &kUrlDecodeWord, &kQpEncodeWord, &kQpDecodeWord, &kCompareWord,
};

