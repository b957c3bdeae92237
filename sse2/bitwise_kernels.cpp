// The SSE2 form of the bitwise combination: sixteen bytes a step. The form lives in
// bytes/bitwise_forms.h, which the AVX2 form takes for short runs.
#include "bytes/bitwise_forms.h"

#if defined(RBSTRINGS_X86)

const BitwiseKernels kBitwiseSse2 = {{Sse2Combine<0>, Sse2Combine<1>, Sse2Combine<2>}};

#endif
