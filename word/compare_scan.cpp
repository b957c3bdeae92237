// The word form of the byte comparison is the C library's memcmp, which compares a word
// or a vector at a time on every processor it is built for; on x86-64 no own loop was
// faster than glibc's at any size. The record holds memcmp itself, so a call costs what
// a call to the library costs.
#include "bytes/compare_scan.h"

#include <cstring>

const CompareKernels kCompareWord = {memcmp, 0};
