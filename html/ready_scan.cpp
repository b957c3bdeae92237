// The HTML readiness scan's record of forms. The plain form, in html/entity_encode.cpp,
// states the behaviour; the faster ones, in word/, sse2/, avx2/ and altivec/, look at
// whole blocks before they take the answer, their last partial block overlapping the
// one before, and take inputs shorter than a block through a smaller form.
//
// The five marked bytes pair up so that three equality tests find them: 0x26 and 0x27
// are one value with the low bit set, 0x3C and 0x3E one value with bit 1 set, and 0x22
// stands alone; bytes of 0x80 and above are the ones with the high bit.
#include "html/ready_scan.h"

const HtmlReadyKernels &HtmlReadyKernelsFor(Isa isa) { return *KernelsFor(isa).htmlReady; }
