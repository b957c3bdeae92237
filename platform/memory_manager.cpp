// Relocatable blocks over the C heap. A Handle is the address of a block record's first
// field, its master pointer, as on the Mac: code that holds the Handle follows the block
// when it moves. Storage grows to at least twice its old size, so a caller that grows in
// fixed steps reallocates only a logarithmic number of times; GetHandleSize reports what
// is really held.
#include "platform/memory_manager.h"

#include <malloc.h>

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

// The storage of one disposed block of 4 MiB to 128 MiB is kept for the next large block
// it fits. Fresh storage that large is mapped afresh by the C library, and faulting its
// pages in costs more than the work that fills them; zeroing storage that is mapped already
// is a fraction of that. Storage is taken only by a block that needs about half of it or
// more (the C library's own overhead aside), so that a small block never holds a large
// spare, while a block that has doubled once finds its room there the next time.
constexpr size_t kSpareFrom = platform::kLargeBlock;
constexpr size_t kSpareUpTo = size_t{128} << 20;
constexpr size_t kLargePage = platform::kLargePage;
std::atomic<Ptr> gSpare{nullptr};

// Storage of at least bytes, the spare if it fits, or nil; its contents are undefined.
Ptr TakeSpare(size_t bytes) {
    if (bytes < kSpareFrom || gSpare.load(kRelaxed) == nullptr) return nullptr;
    Ptr spare = gSpare.exchange(nullptr, std::memory_order_acquire);
    if (spare == nullptr) return nullptr;
    const size_t room = malloc_usable_size(spare);
    if (room >= bytes && room / 2 <= bytes + kLargePage) return spare;
    free(spare);
    return nullptr;
}

void GiveBack(Ptr data) {
    const size_t room = malloc_usable_size(data);
    if (room >= kSpareFrom && room <= kSpareUpTo) {
        // The storage kept before, if any, goes to the C library instead.
        data = gSpare.exchange(data, std::memory_order_acq_rel);
        if (data == nullptr) return;
    }
    free(data);
}

// Zero-filled storage of bytes, or nil.
Ptr ZeroedStorage(size_t bytes) {
    Ptr spare = TakeSpare(bytes);
    if (spare != nullptr) {
        memset(spare, 0, bytes);
        return spare;
    }
    Ptr fresh = static_cast<Ptr>(calloc(bytes, 1));
    if (fresh != nullptr) platform::AskForLargePages(fresh, bytes);
    return fresh;
}

// The storage of a block grown from size to target bytes, zero past size, or nil (the
// old storage kept) when memory is short. Large storage grows in place where its room
// allows, else moves into the spare or fresh storage on large pages: realloc would move
// its pages where they lose the large pages, or copy them into small ones, either way
// several times the cost of one copy.
Ptr GrownStorage(Ptr data, int32_t size, int64_t target) {
    const size_t bytes = static_cast<size_t>(target) + 1;
    if (bytes >= platform::kLargeBlock) {
        if (malloc_usable_size(data) >= bytes) {
            memset(data + size, 0, bytes - static_cast<size_t>(size));
            return data;
        }
        Ptr moved = TakeSpare(bytes);
        if (moved != nullptr) {
            memset(moved + size, 0, bytes - static_cast<size_t>(size));
        } else {
            moved = static_cast<Ptr>(calloc(bytes, 1));
            if (moved == nullptr) return nullptr;
            platform::AskForLargePages(moved, bytes);
        }
        memcpy(moved, data, static_cast<size_t>(size));
        GiveBack(data);
        return moved;
    }
    Ptr grown = static_cast<Ptr>(realloc(data, bytes));
    if (grown != nullptr) memset(grown + size, 0, bytes - static_cast<size_t>(size));
    return grown;
}

}  // namespace

Handle NewHandle(int32_t size) {
    gLastAsked.store(size, kRelaxed);
    if (size < 0 || RequestFails()) return nullptr;
    Block *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr) return nullptr;
    // One spare byte, so that a block of size 0 still has storage of its own.
    block->data = ZeroedStorage(static_cast<size_t>(size) + 1);
    if (block->data == nullptr) {
        free(block);
        return nullptr;
    }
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
    GiveBack(block->data);
    free(block);
    gLive.fetch_sub(1, kRelaxed);
}

void MemFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t MemLiveBlocks() { return gLive.load(kRelaxed); }
int32_t MemRequests() { return gRequests.load(kRelaxed); }
int32_t MemLastAskedSize() { return gLastAsked.load(kRelaxed); }
