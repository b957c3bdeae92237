// Relocatable blocks over the C heap. A Handle is the address of a block record's first
// field, its master pointer, as on the Mac: code that holds the Handle follows the block
// when it moves. Storage grows to at least twice its old size, so a caller that grows in
// fixed steps reallocates only a logarithmic number of times; GetHandleSize reports what
// is really held.
//
// Nothing is kept between blocks: disposed storage goes straight back to the C library,
// whose own policy (set by the host, if it likes) decides what stays resident. Its
// realloc already moves a large block by remapping its pages rather than copying them.
#include "platform/memory_manager.h"

#include "platform/counters.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Block {
    Ptr data;  // must stay first: a Handle points here
    int32_t size;
    int32_t locks;
};

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Test switches and counters, atomic so that a host calling from several threads races
// on none of them; they order nothing, and the counts are stepped as platform/counters.h
// says.
std::atomic<int32_t> gFailAt{0};
std::atomic<int32_t> gLive{0};
std::atomic<int32_t> gRequests{0};
std::atomic<int32_t> gLastAsked{0};

bool RequestFails() {
    CountStep(gRequests, 1);
    return gFailAt.load(kRelaxed) > 0 && gFailAt.fetch_sub(1, kRelaxed) == 1;
}

Block *BlockOf(Handle h) { return reinterpret_cast<Block *>(h); }

// As on the Mac, a new block and the part a block grows by hold whatever the storage
// held: every caller writes before it reads. The test build can fill them with a pattern
// instead, so that a caller who reads what it never wrote shows in its results.
std::atomic<bool> gPoison{false};
constexpr unsigned char kPoison = 0xA5;

void Poison(Ptr data, size_t from, size_t to) {
    if (gPoison.load(kRelaxed) && to > from) memset(data + from, kPoison, to - from);
}

}  // namespace

Handle NewHandle(int32_t size) {
    gLastAsked.store(size, kRelaxed);
    if (size < 0 || RequestFails()) return nullptr;
    Block *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr) return nullptr;
    // One spare byte, so that a block of size 0 still has storage of its own.
    const size_t bytes = static_cast<size_t>(size) + 1;
    block->data = static_cast<Ptr>(malloc(bytes));
    if (block->data == nullptr) {
        free(block);
        return nullptr;
    }
    Poison(block->data, 0, bytes);
    block->size = size;
    block->locks = 0;
    CountStep(gLive, 1);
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
    const int64_t doubled = static_cast<int64_t>(block->size) * 2;
    int64_t target = doubled > size ? doubled : size;
    if (target > INT32_MAX) target = INT32_MAX;
    const size_t bytes = static_cast<size_t>(target) + 1;
    Ptr data = static_cast<Ptr>(realloc(block->data, bytes));
    if (data == nullptr) return;  // the old storage is kept whole
    Poison(data, static_cast<size_t>(block->size), bytes);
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
    CountStep(gLive, -1);
}

void MemFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t MemLiveBlocks() { return gLive.load(kRelaxed); }
int32_t MemRequests() { return gRequests.load(kRelaxed); }
int32_t MemLastAskedSize() { return gLastAsked.load(kRelaxed); }
void MemPoisonBlocks(bool on) { gPoison.store(on, kRelaxed); }
