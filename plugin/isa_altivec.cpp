// AltiVec, on PowerPC, chosen where the processor has it (a G4 or G5; a G3 has none and
// runs the word forms). The entity coders are the word forms with AltiVec scans for
// their runs. Tag removal, URL and quoted-printable coding take the word forms.
#include "frame/cpu.h"

#if defined(RBSTRINGS_HAVE_ALTIVEC)
#include "altivec/kernels.h"
#include "bytes/compare_scan.h"
#include "html/tag_strip.h"
#include "html/utf16_pass.h"
#include "transfer/qp_codec.h"
#include "transfer/url_codec.h"

#if defined(__linux__)
#include <asm/cputable.h>
#include <sys/auxv.h>
#endif

namespace {

// Linux says in the auxiliary vector whether the processor has AltiVec and the kernel
// saves its registers. A Mac OS X build would ask sysctlbyname("hw.optional.altivec")
// instead, and a classic Mac OS one Gestalt(gestaltPowerPCProcessorFeatures), bit
// gestaltPowerPCHasVectorInstructions.
bool Runs() {
#if defined(__linux__)
    return (getauxval(AT_HWCAP) & PPC_FEATURE_HAS_ALTIVEC) != 0;
#else
    return false;
#endif
}

}  // namespace

extern const KernelSet kAltivecSet = {
    Isa::Altivec, "altivec", Runs,
    &kAsciiAltivec, &kBitwiseAltivec, &kCountAltivec, &kCodePageAltivec, &kHexAltivec,
    &kHtmlReadyAltivec, &kStripWord, &kEntityEncodeAltivec, &kEntityDecodeAltivec,
    &kUrlEncodeWord, &kUrlDecodeWord, &kQpEncodeWord, &kQpDecodeWord, &kCompareWord,
};

#endif
