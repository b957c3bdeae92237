// Relocatable blocks over the C heap. A Handle is the address of a block record's first
// field, its master pointer, as on the Mac: code that holds the Handle follows the block
// when it moves. Storage grows to at least twice its old size, so a caller that grows in
// fixed steps reallocates only a logarithmic number of times; GetHandleSize reports what
// is really held.
#include "platform/memory_manager.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/large_pages.h"

namespace {

struct Block {
    Ptr data;  // must stay first: a Handle points here
    int32_t size;
    int32_t locks;
};

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Test switches and counters, atomic so that a host calling from several threads races
// on none of them; they order nothing.
std::atomic<int32_t> gFailAt{0};
std::atomic<int32_t> gLive{0};
std::atomic<int32_t> gRequests{0};
std::atomic<int32_t> gLastAsked{0};

bool RequestFails() {
    gRequests.fetch_add(1, kRelaxed);
    return gFailAt.load(kRelaxed) > 0 && gFailAt.fetch_sub(1, kRelaxed) == 1;
}

Block *BlockOf(Handle h) { return reinterpret_cast<Block *>(h); }

// The storage of a block grown from size to target bytes, zero past size, or nil (the
// old storage kept) when memory is short. Large storage moves into fresh storage on large
// pages: realloc would move its pages where they lose the large pages, or copy them into
// small ones, either way several times the cost of one copy; and the fresh part is zero
// already, untouched until a writer reaches it.
Ptr GrownStorage(Ptr data, int32_t size, int64_t target) {
    if (target >= static_cast<int64_t>(platform::kLargeBlock)) {
        Ptr fresh = static_cast<Ptr>(calloc(static_cast<size_t>(target) + 1, 1));
        if (fresh == nullptr) return nullptr;
        platform::AskForLargePages(fresh, static_cast<size_t>(target) + 1);
        memcpy(fresh, data, static_cast<size_t>(size) + 1);
        free(data);
        return fresh;
    }
    Ptr grown = static_cast<Ptr>(realloc(data, static_cast<size_t>(target) + 1));
    if (grown != nullptr) memset(grown + size, 0, static_cast<size_t>(target - size) + 1);
    return grown;
}

}  // namespace

Handle NewHandle(int32_t size) {
    gLastAsked.store(size, kRelaxed);
    if (size < 0 || RequestFails()) return nullptr;
    Block *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr) return nullptr;
    // One spare byte, so that a block of size 0 still has storage of its own.
    block->data = static_cast<Ptr>(calloc(static_cast<size_t>(size) + 1, 1));
    if (block->data == nullptr) {
        free(block);
        return nullptr;
    }
    platform::AskForLargePages(block->data, static_cast<size_t>(size) + 1);
    block->size = size;
    block->locks = 0;
    gLive.fetch_add(1, kRelaxed);
    return &block->data;
}

void SetHandleSize(Handle h, int32_t size) {
    gLastAsked.store(size, kRelaxed);
    if (h == nullptr || size < 0) return;
    Block *block = BlockOf(h);
    if (size <= block->size) {
        block->size = size;  // the storage is kept; only the size shrinks
        return;
    }
    if (block->locks > 0 || RequestFails()) return;  // a locked block cannot move
    int64_t grown = static_cast<int64_t>(block->size) * 2;
    int64_t target = grown > size ? grown : size;
    if (target > INT32_MAX) target = INT32_MAX;
    Ptr data = GrownStorage(block->data, block->size, target);
    if (data == nullptr) return;
    block->data = data;
    block->size = static_cast<int32_t>(target);
}

int32_t GetHandleSize(Handle h) { return h != nullptr ? BlockOf(h)->size : 0; }

void HLock(Handle h) {
    if (h != nullptr) ++BlockOf(h)->locks;
}

void HUnlock(Handle h) {
    if (h != nullptr && BlockOf(h)->locks > 0) --BlockOf(h)->locks;
}

void DisposeHandle(Handle h) {
    if (h == nullptr) return;
    Block *block = BlockOf(h);
    free(block->data);
    free(block);
    gLive.fetch_sub(1, kRelaxed);
}

void MemFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t MemLiveBlocks() { return gLive.load(kRelaxed); }
int32_t MemRequests() { return gRequests.load(kRelaxed); }
int32_t MemLastAskedSize() { return gLastAsked.load(kRelaxed); }
