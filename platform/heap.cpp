// The plug-in's C heap behind a counter. The counts cost one increment per allocation
// and let the test build make any single allocation fail. Every block goes straight to
// and from the C library: what stays resident between calls is the host's choice, made
// through the C library's own settings, not the plug-in's.
#include "platform/heap.h"

#include "platform/counters.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Test switches and counters; untouched in normal use but for the counts. Atomic, so
// that a host calling from several threads races on none of them; they order nothing,
// and the counts are stepped as platform/counters.h says.
std::atomic<int32_t> gFailAt{0};
std::atomic<int32_t> gLive{0};
std::atomic<int32_t> gRequests{0};

bool RequestFails() {
    CountStep(gRequests, 1);
    return gFailAt.load(kRelaxed) > 0 && gFailAt.fetch_sub(1, kRelaxed) == 1;
}

void *Counted(void *block) {
    if (block != nullptr) CountStep(gLive, 1);
    return block;
}

}  // namespace

void *HeapCalloc(size_t count, size_t size) { return RequestFails() ? nullptr : Counted(calloc(count, size)); }

void *HeapAlloc(size_t size) { return RequestFails() ? nullptr : Counted(malloc(size > 0 ? size : 1)); }

void HeapFree(void *block) {
    if (block == nullptr) return;
    CountStep(gLive, -1);
    free(block);
}

void HeapFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t HeapLiveBlocks() { return gLive.load(kRelaxed); }
int32_t HeapRequests() { return gRequests.load(kRelaxed); }
