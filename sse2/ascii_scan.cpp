// The SSE2 form of the byte-range scans and the printable filter: sixteen bytes a
// compare, four vectors a test in the scans. The form itself lives in
// bytes/ascii_forms.h, which the AVX2 form takes for short inputs.
#include "bytes/ascii_forms.h"

#if defined(RBSTRINGS_X86)

const AsciiKernels kAsciiSse2 = {{Sse2InRange<0>, Sse2InRange<1>, Sse2InRange<2>}, Sse2Replace};

#endif
