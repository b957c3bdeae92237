// The byte-range scans and the printable filter in their plain form, which states the
// behaviour: each byte is judged alone, against the range of its mode, so the order in
// which the faster forms (word/, sse2/, avx2/, altivec/) look at bytes cannot change an
// answer; a scan may look at whole blocks before it stops, which is only ever reading
// more of the input. Those forms load their last partial block again, overlapping the one
// before, so nothing past the input is read.
#include "bytes/ascii_scan.h"

const AsciiKernels kAsciiPlain = {{PlainInRange<0>, PlainInRange<1>, PlainInRange<2>}, PlainReplace};

const AsciiKernels &AsciiKernelsFor(Isa isa) { return *KernelsFor(isa).ascii; }
