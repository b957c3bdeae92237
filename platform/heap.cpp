// The plug-in's C heap behind a counter. The counts cost one increment per allocation
// and let the test build make any single allocation fail.
#include "platform/heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

#include "platform/large_pages.h"

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Test switches and counters; untouched in normal use but for the counts. Atomic, so
// that a host calling from several threads races on none of them; they order nothing.
std::atomic<int32_t> gFailAt{0};
std::atomic<int32_t> gLive{0};
std::atomic<int32_t> gRequests{0};

// One freed block of 32 MiB to 256 MiB is kept for the next unfilled request it fits.
// The C library maps a block that large afresh on every request (below that size it
// keeps freed blocks on its heap once it has seen one, so those are left to it), and
// touching the fresh pages costs more than the work that fills them. Any large request
// that fits takes the spare, however much smaller it is: a block lives only for one
// call, the spare is held between calls all the same, and so a caller whose lengths
// vary keeps finding warm pages. A zero-filled request never takes it. While it is kept,
// the system may take its pages back if memory runs short.
constexpr size_t kSpareFrom = size_t{32} << 20;
constexpr size_t kSpareUpTo = size_t{256} << 20;
std::atomic<void *> gSpare{nullptr};

void *TakeSpare(size_t size) {
    if (size < kSpareFrom || gSpare.load(kRelaxed) == nullptr) return nullptr;
    void *spare = gSpare.exchange(nullptr, std::memory_order_acquire);
    if (spare == nullptr) return nullptr;
    const size_t room = malloc_usable_size(spare);
    if (room >= size) return spare;
    free(spare);
    return nullptr;
}

// A fresh block this large is a mapping of its own (the C library's threshold for mapping
// blocks stays below it, however it tunes itself), whose every page faults on its first
// write: on large pages there are a few hundred times fewer faults, and the hint reaches
// no other block's pages.
void *Fresh(void *block, size_t bytes) {
    if (block != nullptr && bytes >= kSpareFrom) platform::AskForLargePages(block, bytes);
    return block;
}

}  // namespace

void *HeapCalloc(size_t count, size_t size) {
    gRequests.fetch_add(1, kRelaxed);
    if (gFailAt.load(kRelaxed) > 0 && gFailAt.fetch_sub(1, kRelaxed) == 1) return nullptr;
    void *block = calloc(count, size);
    if (block != nullptr) {
        Fresh(block, count * size);  // calloc checked the product
        gLive.fetch_add(1, kRelaxed);
    }
    return block;
}

void *HeapAlloc(size_t size) {
    gRequests.fetch_add(1, kRelaxed);
    if (gFailAt.load(kRelaxed) > 0 && gFailAt.fetch_sub(1, kRelaxed) == 1) return nullptr;
    void *block = TakeSpare(size);
    if (block == nullptr) block = Fresh(malloc(size > 0 ? size : 1), size);
    if (block != nullptr) gLive.fetch_add(1, kRelaxed);
    return block;
}

void HeapFree(void *block) {
    if (block == nullptr) return;
    gLive.fetch_sub(1, kRelaxed);
    const size_t room = malloc_usable_size(block);
    if (room >= kSpareFrom && room <= kSpareUpTo) {
        // The block given back before, if any, goes to the C library instead.
        platform::LetSystemReclaim(block, room);
        block = gSpare.exchange(block, std::memory_order_acq_rel);
        if (block == nullptr) return;
    }
    free(block);
}

void HeapFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t HeapLiveBlocks() { return gLive.load(kRelaxed); }
int32_t HeapRequests() { return gRequests.load(kRelaxed); }
