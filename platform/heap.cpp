// The plug-in's C heap behind a counter. The counts cost one increment per allocation
// and let the test build make any single allocation fail.
#include "platform/heap.h"

#include <cstdlib>

namespace {

// Test switches and counters; untouched in normal use but for the counts.
int32_t gFailAt = 0;
int32_t gLive = 0;
int32_t gRequests = 0;

}  // namespace

void *HeapCalloc(size_t count, size_t size) {
    ++gRequests;
    if (gFailAt > 0 && --gFailAt == 0) return nullptr;
    void *block = calloc(count, size);
    if (block != nullptr) ++gLive;
    return block;
}

void HeapFree(void *block) {
    if (block == nullptr) return;
    --gLive;
    free(block);
}

void HeapFailAt(int32_t n) { gFailAt = n > 0 ? n : 0; }
int32_t HeapLiveBlocks() { return gLive; }
int32_t HeapRequests() { return gRequests; }
