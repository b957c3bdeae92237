// How the C heap behaves is the host's choice, not the plug-in's, so the benchmarks run
// under either of two hosts' settings. RBSTRINGS_HEAP=long-running sets what a host that
// lives for hours would: no block mapped on its own and a trim threshold so high that the
// heap never shrinks, so freed blocks are reused rather than faulted in afresh. Anything
// else, or nothing, leaves the C library's defaults. Applied before any other static
// initializer, so that no block is placed under the other settings.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

__attribute__((constructor(101))) void ApplyHeapSettings() {
    const char *heap = std::getenv("RBSTRINGS_HEAP");
    if (heap == nullptr || std::strcmp(heap, "long-running") != 0) return;
#if defined(M_MMAP_MAX) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace
