// Relocatable blocks over the C heap, and over mappings of their own for large storage. A
// Handle is the address of a block record's first field, its master pointer, as on the
// Mac: code that holds the Handle follows the block when it moves. Storage grows to at
// least twice its old size, so a caller that grows in fixed steps reallocates only a
// logarithmic number of times; GetHandleSize reports what is really held.
#include "platform/memory_manager.h"

#include <sys/mman.h>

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
    bool mapped;  // large storage: a mapping of its own (below), else the C heap's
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

constexpr size_t kLargePage = platform::kLargePage;

// Large storage is a mapping of whole large pages that begins on a large-page boundary,
// so that it can grow by moving its page tables rather than its bytes (mremap), and its
// large pages move whole. The record at its start says how long it is.
struct Mapping {
    size_t length;  // of the whole mapping, record included
};
constexpr size_t kRecord = 64;  // keeps the storage on a cache line of its own

Mapping *MappingOf(Ptr data) { return reinterpret_cast<Mapping *>(data - kRecord); }
size_t RoomOf(Ptr data) { return MappingOf(data)->length - kRecord; }

// As on the Mac, a new block and the part a block grows by hold whatever the storage
// held: every caller writes before it reads. The test build can fill them with a pattern
// instead, so that a caller who reads what it never wrote shows in its results.
std::atomic<bool> gPoison{false};
constexpr unsigned char kPoison = 0xA5;

void Poison(Ptr data, size_t from, size_t to) {
    if (gPoison.load(kRelaxed) && to > from) memset(data + from, kPoison, to - from);
}

// The length of a mapping for storage of bytes; 0 when there is no such length.
size_t LengthFor(size_t bytes) {
    if (bytes > SIZE_MAX - kRecord - 2 * kLargePage) return 0;
    return (bytes + kRecord + kLargePage - 1) & ~(kLargePage - 1);
}

// A fresh mapping of length bytes on a large-page boundary, or nil.
void *MapAligned(size_t length) {
    const size_t reserved = length + kLargePage;
    void *p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + kLargePage - 1) & ~(kLargePage - 1);
    if (start > at) munmap(p, start - at);
    munmap(reinterpret_cast<void *>(start + length), kLargePage - (start - at));
    platform::AskForLargePages(reinterpret_cast<void *>(start), length);
    return reinterpret_cast<void *>(start);
}

// Fresh large storage of at least bytes, or nil.
Ptr MapStorage(size_t bytes) {
    const size_t length = LengthFor(bytes);
    void *p = length != 0 ? MapAligned(length) : nullptr;
    if (p == nullptr) return nullptr;
    Mapping *m = static_cast<Mapping *>(p);
    m->length = length;
    return static_cast<Ptr>(p) + kRecord;
}

void Unmap(Ptr data) { munmap(MappingOf(data), MappingOf(data)->length); }

// The storage grown to at least bytes, its pages moved rather than copied, or nil where
// the system cannot (the storage is then as it was). It grows where it lies if the
// addresses after it are free, else moves onto a fresh place on a large-page boundary.
Ptr RemapStorage(Ptr data, size_t bytes) {
#if defined(MREMAP_MAYMOVE) && defined(MREMAP_FIXED)
    Mapping *m = MappingOf(data);
    const size_t old = m->length;
    const size_t length = LengthFor(bytes);
    if (length == 0) return nullptr;
    void *p = mremap(m, old, length, 0);
    if (p == MAP_FAILED) {
        void *to = MapAligned(length);  // a place held for the move, which replaces it
        if (to == nullptr) return nullptr;
        p = mremap(m, old, length, MREMAP_MAYMOVE | MREMAP_FIXED, to);
        if (p == MAP_FAILED) {
            munmap(to, length);
            return nullptr;
        }
    }
    platform::AskForLargePages(p, length);
    static_cast<Mapping *>(p)->length = length;
    return static_cast<Ptr>(p) + kRecord;
#else
    (void)data;
    (void)bytes;
    return nullptr;
#endif
}

// The storage of one disposed block of 4 MiB to 256 MiB is kept for the next large block
// it fits. Fresh storage that large faults its pages in while the block is written, which
// costs more than the work that fills them, while storage mapped already costs nothing.
// Any large block that fits takes it, however much smaller: a block lives for one call,
// the spare is held between calls all the same, and a block that starts small and grows,
// as output does, then grows within pages that are there already. The limit holds
// the threefold output of a 64 MiB input; while it is kept, the system may take its pages
// back if memory runs short.
constexpr size_t kSpareFrom = platform::kLargeBlock;
constexpr size_t kSpareUpTo = size_t{256} << 20;
std::atomic<Ptr> gSpare{nullptr};

// Large storage of at least bytes, the spare if it fits, or nil; its contents are undefined.
Ptr TakeSpare(size_t bytes) {
    if (gSpare.load(kRelaxed) == nullptr) return nullptr;
    Ptr spare = gSpare.exchange(nullptr, std::memory_order_acquire);
    if (spare == nullptr) return nullptr;
    const size_t room = RoomOf(spare);
    if (room >= bytes) return spare;
    Unmap(spare);
    return nullptr;
}

Ptr LargeStorage(size_t bytes) {
    Ptr spare = TakeSpare(bytes);
    return spare != nullptr ? spare : MapStorage(bytes);
}

void GiveBack(Ptr data, bool mapped) {
    if (!mapped) {
        free(data);
        return;
    }
    if (RoomOf(data) <= kSpareUpTo) {
        // The storage kept before, if any, is unmapped instead.
        platform::LetSystemReclaim(data, RoomOf(data));
        data = gSpare.exchange(data, std::memory_order_acq_rel);
        if (data == nullptr) return;
    }
    Unmap(data);
}

// Storage of bytes for block, or nil.
Ptr NewStorage(Block *block, size_t bytes) {
    block->mapped = bytes >= kSpareFrom;
    Ptr storage = block->mapped ? LargeStorage(bytes) : static_cast<Ptr>(malloc(bytes));
    if (storage != nullptr) Poison(storage, 0, bytes);
    return storage;
}

// The storage of a block grown from size to target bytes, its first size bytes kept, or
// nil (the old storage kept) when memory is short. Large storage grows in place where
// its room allows, else its mapping grows; where the system cannot, it moves into the
// spare or fresh storage. Small storage growing large moves into large storage.
Ptr GrownStorage(Block *block, int64_t target) {
    Ptr data = block->data;
    const size_t size = static_cast<size_t>(block->size);
    const size_t bytes = static_cast<size_t>(target) + 1;
    Ptr grown = nullptr;
    if (bytes < kSpareFrom && !block->mapped) {
        grown = static_cast<Ptr>(realloc(data, bytes));
    } else if (block->mapped && RoomOf(data) >= bytes) {
        grown = data;
    } else if (block->mapped) {
        grown = RemapStorage(data, bytes);
    }
    if (grown != nullptr) {
        Poison(grown, size, bytes);
        return grown;
    }
    if (bytes < kSpareFrom && !block->mapped) return nullptr;
    Ptr moved = LargeStorage(bytes);
    if (moved == nullptr) return nullptr;
    memcpy(moved, data, size);
    Poison(moved, size, bytes);
    GiveBack(data, block->mapped);
    block->mapped = true;
    return moved;
}

}  // namespace

Handle NewHandle(int32_t size) {
    gLastAsked.store(size, kRelaxed);
    if (size < 0 || RequestFails()) return nullptr;
    Block *block = static_cast<Block *>(malloc(sizeof(Block)));
    if (block == nullptr) return nullptr;
    // One spare byte, so that a block of size 0 still has storage of its own.
    block->data = NewStorage(block, static_cast<size_t>(size) + 1);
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
    Ptr data = GrownStorage(block, target);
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
    GiveBack(block->data, block->mapped);
    free(block);
    gLive.fetch_sub(1, kRelaxed);
}

void MemFailAt(int32_t n) { gFailAt.store(n > 0 ? n : 0, kRelaxed); }
int32_t MemLiveBlocks() { return gLive.load(kRelaxed); }
int32_t MemRequests() { return gRequests.load(kRelaxed); }
int32_t MemLastAskedSize() { return gLastAsked.load(kRelaxed); }
void MemPoisonBlocks(bool on) { gPoison.store(on, kRelaxed); }
