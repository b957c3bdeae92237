// Host strings: the records the plug-in reads, with a reference count and an account of
// the live ones. A host runs for hours, so a string whose last reference goes is freed,
// record and all; yet a string released once too often must still be known as dead,
// and a late release must never hit a newer string. Records are therefore handed out
// in order from reserved address ranges and no address is handed out twice: a record's
// serial number follows from its address, and a dead one needs nothing kept of it. A
// page whose records are all dead goes back to the system and is left inaccessible, so
// a plug-in that reads a record after its last release faults at once.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "devhost/pages.h"

namespace devhost {
namespace {

// Made when the host builds a string with no encoding set yet: bytes with no known text
// encoding are binary, as they are in the real host.
constexpr uint32_t kUntaggedEncoding = EncodingUnknown;

struct Entry {
    HostStringRecord record;  // first, so a HostString is also the address of its Entry
    int32_t refs = 0;
    unsigned char *block = nullptr;  // what malloc gave; the storage lies within it
};
static_assert(offsetof(Entry, record) == 0, "a HostString must also be the address of its Entry");

constexpr bool kWide = sizeof(void *) >= 8;
// Address space is plentiful on a 64-bit machine and dear on a 32-bit one: the ranges
// are sized so that even hours of calls leave most of it free.
constexpr size_t kArenaBytes = kWide ? size_t(1) << 30 : size_t(1) << 26;
// Ranges whose records are all dead stay reserved, so their addresses are not reused.
// Past this many, the oldest such range is given back: a release of one of its strings
// is then counted as the release of a string the host never made.
constexpr size_t kMaxArenas = kWide ? 4096 : 8;
constexpr size_t kCommitPages = 16;  // made writable at a time, ahead of use

size_t PageBytes() { return pages::PageBytes(); }

size_t SlotsPerPage() { return PageBytes() / sizeof(Entry); }

struct Arena {
    unsigned char *base = nullptr;
    uint64_t firstSerial = 0;  // the serial of slot 0
    size_t used = 0;           // slots handed out, in order
    size_t capacity = 0;       // slots the range holds
    size_t committedPages = 0;
    size_t live = 0;
    // Live records by page, for the pages that have any: the account stays as small as
    // the live strings, however long the host runs.
    std::unordered_map<size_t, uint16_t> livePerPage;
    uint16_t LiveOnPage(size_t page) const {
        auto it = livePerPage.find(page);
        return it == livePerPage.end() ? 0 : it->second;
    }
};

// By base address, to find the range an address falls in.
std::map<uintptr_t, Arena> &Arenas() {
    static auto *arenas = new std::map<uintptr_t, Arena>;
    return *arenas;
}
Arena *gCurrent = nullptr;

// The live strings, in the order they were made.
std::map<uint64_t, HostString> &Live() {
    static auto *live = new std::map<uint64_t, HostString>;
    return *live;
}

uint64_t gSerial = 0;
size_t gBadReleases = 0;

// Leaves the pages inaccessible and without storage, and keeps their addresses.
void DropPages(unsigned char *at, size_t bytes) { pages::Close(at, bytes); }

// Gives back the oldest range whose strings are all dead, when there are too many.
void ForgetOldArena() {
    auto &arenas = Arenas();
    if (arenas.size() < kMaxArenas) return;
    auto oldest = arenas.end();
    for (auto it = arenas.begin(); it != arenas.end(); ++it) {
        const Arena &a = it->second;
        if (&a != gCurrent && a.live == 0 && (oldest == arenas.end() || a.firstSerial < oldest->second.firstSerial)) {
            oldest = it;
        }
    }
    if (oldest == arenas.end()) return;
    pages::Release(oldest->second.base, kArenaBytes);
    arenas.erase(oldest);
}

Arena *NewArena() {
    ForgetOldArena();
    void *base = pages::Reserve(kArenaBytes);
    if (base == nullptr) return nullptr;
    Arena a;
    a.base = static_cast<unsigned char *>(base);
    a.firstSerial = gSerial + 1;
    a.capacity = kArenaBytes / PageBytes() * SlotsPerPage();
    Arena &placed = Arenas()[reinterpret_cast<uintptr_t>(base)] = std::move(a);
    return &placed;
}

// A range no string will be made in again and where none lives.
void Retire(Arena &a) {
    DropPages(a.base, kArenaBytes);
    a.livePerPage = std::unordered_map<size_t, uint16_t>();
}

Entry *SlotAddress(const Arena &a, size_t slot) {
    const size_t perPage = SlotsPerPage();
    return reinterpret_cast<Entry *>(a.base + slot / perPage * PageBytes() + slot % perPage * sizeof(Entry));
}

// A fresh record with one reference, or nullptr when no address space is left.
Entry *NewEntry() {
    if (gCurrent == nullptr || gCurrent->used == gCurrent->capacity) {
        Arena *full = gCurrent;
        gCurrent = NewArena();
        if (gCurrent == nullptr) {
            gCurrent = full;
            return nullptr;
        }
        if (full != nullptr && full->live == 0) Retire(*full);
    }
    Arena &a = *gCurrent;
    const size_t page = a.used / SlotsPerPage();
    if (page >= a.committedPages) {
        const size_t total = kArenaBytes / PageBytes();
        const size_t count = total - a.committedPages < kCommitPages ? total - a.committedPages : kCommitPages;
        if (!pages::Open(a.base + a.committedPages * PageBytes(), count * PageBytes())) return nullptr;
        a.committedPages += count;
    }
    Entry *e = new (SlotAddress(a, a.used)) Entry;
    e->refs = 1;
    ++a.used;
    ++a.live;
    ++a.livePerPage[page];
    ++gSerial;
    return e;
}

// Where an address stands: a record this host handed out (live or dead) or not.
struct Place {
    Arena *arena = nullptr;  // nullptr: never handed out by this host
    size_t slot = 0;
    Entry *entry = nullptr;  // readable only when live
    bool live = false;
    uint64_t serial() const { return arena->firstSerial + slot; }
};

Place Locate(HostString s) {
    Place place;
    if (s == nullptr) return place;
    auto &arenas = Arenas();
    const auto address = reinterpret_cast<uintptr_t>(s);
    auto it = arenas.upper_bound(address);
    if (it == arenas.begin()) return place;
    Arena &a = std::prev(it)->second;
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(a.base);
    if (offset >= kArenaBytes) return place;
    const size_t within = offset % PageBytes();
    if (within % sizeof(Entry) != 0 || within / sizeof(Entry) >= SlotsPerPage()) return place;
    const size_t page = offset / PageBytes();
    const size_t slot = page * SlotsPerPage() + within / sizeof(Entry);
    if (slot >= a.used) return place;
    place.arena = &a;
    place.slot = slot;
    place.entry = reinterpret_cast<Entry *>(s);
    // A page with no live record may be gone: its count is looked at before the record.
    place.live = a.LiveOnPage(page) > 0 && place.entry->refs > 0;
    return place;
}

// The record is freed; its page too once nothing on it lives, and the whole range once
// nothing in it lives and no string will be made in it again.
void Free(const Place &place) {
    Arena &a = *place.arena;
    Entry *e = place.entry;
    std::free(e->block);
    e->block = nullptr;
    e->record.storage = nullptr;  // a read of a record whose page still lives faults too
    e->refs = 0;
    Live().erase(place.serial());
    --a.live;
    const size_t perPage = SlotsPerPage();
    const size_t page = place.slot / perPage;
    auto count = a.livePerPage.find(page);
    if (--count->second == 0) {
        a.livePerPage.erase(count);
        if ((page + 1) * perPage <= a.used) DropPages(a.base + page * PageBytes(), PageBytes());
    }
    if (a.live == 0 && a.used == a.capacity && &a != gCurrent) Retire(a);
}

}  // namespace

namespace internal {

std::recursive_mutex &HostLock() {
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

HostStringRecord *LiveRecord(HostString s) {
    HostGuard guard(HostLock());
    Place place = Locate(s);
    return place.live ? &place.entry->record : nullptr;
}

std::string Describe(HostString s) {
    if (s == nullptr) return "nil";
    HostGuard guard(HostLock());
    Place place = Locate(s);
    if (place.arena == nullptr) {
        char text[40];
        std::snprintf(text, sizeof text, "foreign %p", static_cast<void *>(s));
        return text;
    }
    return (place.live ? "s" : "dead s") + std::to_string(place.serial());
}

void ReleaseOne(HostString s) {
    if (s == nullptr) return;
    HostGuard guard(HostLock());
    Place place = Locate(s);
    if (!place.live) {
        ++gBadReleases;
        return;
    }
    if (--place.entry->refs > 0) return;
    Free(place);
}

std::string HexOf(std::string_view bytes, size_t limit) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    size_t n = bytes.size() < limit ? bytes.size() : limit;
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (i) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    if (n < bytes.size()) text += " ...";
    return text;
}

std::string CodeText(uint32_t encoding) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(encoding));
    return text;
}

}  // namespace internal

namespace {

HostString AdoptStorage(unsigned char *block, unsigned char *storage, size_t length, uint32_t encoding) {
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        std::free(block);
        return nullptr;
    }
    internal::HostGuard guard(internal::HostLock());
    Entry *e = NewEntry();
    if (e == nullptr) {
        std::free(block);
        return nullptr;
    }
    e->record.hostWord1 = 0;
    e->block = block;
    e->record.storage = storage;
    e->record.hostWord3 = 0;
    e->record.length = static_cast<int32_t>(length);
    e->record.encoding = encoding;
    HostString s = &e->record;
    Live().emplace_hint(Live().end(), gSerial, s);
    return s;
}

}  // namespace

HostString internal::AdoptString(unsigned char *storage, size_t length, uint32_t encoding) {
    return AdoptStorage(storage, storage, length, encoding);
}

// glibc's memcpy runs many times slower (20x on some processors) when the destination lies
// 1 to 63 bytes past the source modulo 4096, as it does for a copy from one fresh large
// malloc block to the text of another, one byte in. So a long text is placed at the
// source's offset within a cache line.
constexpr size_t kPlacedFrom = 4096;
constexpr size_t kLine = 64;

HostString NewString(std::string_view bytes, uint32_t encoding) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    // The host's byte, the text, and a zero after it that no length covers.
    const size_t slack = bytes.size() >= kPlacedFrom ? kLine - 1 : 0;
    auto *block = static_cast<unsigned char *>(std::malloc(bytes.size() + 2 + slack));
    if (block == nullptr) return nullptr;
    const uintptr_t from = reinterpret_cast<uintptr_t>(bytes.data());
    unsigned char *storage = block + ((from - 1 - reinterpret_cast<uintptr_t>(block)) & slack);
    storage[0] = 0;
    if (!bytes.empty()) std::memcpy(storage + 1, bytes.data(), bytes.size());
    storage[bytes.size() + 1] = 0;
    return AdoptStorage(block, storage, bytes.size(), encoding);
}

HostString NewText(std::string_view utf8, uint32_t encoding) {
    std::optional<std::string> bytes = ConvertBytes(utf8, EncodingUTF8, encoding);
    return bytes ? NewString(*bytes, encoding) : nullptr;
}

HostString internal::NewUntaggedString(std::string_view bytes) { return NewString(bytes, kUntaggedEncoding); }

void Retain(HostString s) {
    internal::HostGuard guard(internal::HostLock());
    Place place = Locate(s);
    if (place.live) ++place.entry->refs;
}

void Release(HostString s) { internal::ReleaseOne(s); }

std::string Bytes(HostString s) {
    internal::HostGuard guard(internal::HostLock());
    HostStringRecord *r = internal::LiveRecord(s);
    if (r == nullptr || r->length <= 0) return "";
    return std::string(reinterpret_cast<const char *>(r->storage + 1), static_cast<size_t>(r->length));
}

int32_t RefCount(HostString s) {
    internal::HostGuard guard(internal::HostLock());
    Place place = Locate(s);
    return place.live ? place.entry->refs : 0;
}

bool IsLive(HostString s) {
    internal::HostGuard guard(internal::HostLock());
    return Locate(s).live;
}

std::vector<HostString> LiveStrings() {
    internal::HostGuard guard(internal::HostLock());
    std::vector<HostString> live;
    live.reserve(Live().size());
    for (const auto &entry : Live()) live.push_back(entry.second);
    return live;
}

size_t LiveStringCount() {
    internal::HostGuard guard(internal::HostLock());
    return Live().size();
}

size_t BadReleaseCount() {
    internal::HostGuard guard(internal::HostLock());
    return gBadReleases;
}

}  // namespace devhost
