// The plain twins: the statement of every family's behaviour, run where nothing else is
// chosen and whenever the cap forces them.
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

bool Runs() { return true; }

}  // namespace

extern const KernelSet kPlainSet = {
    Isa::Plain, "plain", Runs,
    &kAsciiPlain, &kBitwisePlain, &kCountPlain, &kCodePagePlain, &kHexPlain,
    &kHtmlReadyPlain, &kStripPlain, &kEntityEncodePlain, &kEntityDecodePlain,
    &kUrlEncodePlain, &kUrlDecodePlain, &kQpEncodePlain, &kQpDecodePlain, &kComparePlain,
};

