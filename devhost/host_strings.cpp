// Host strings: the records the plug-in reads, with a reference count and an account of
// every string ever made. A record is never freed, only its storage: so a string
// released once too often is still recognised as dead (its address is never reused for
// a new string), and the extra release is counted without touching freed memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "devhost/devhost.h"
#include "devhost/internal.h"

namespace devhost {
namespace {

// Made when the host builds a string with no encoding set yet: bytes with no known text
// encoding are binary, as they are in the real host.
constexpr uint32_t kUntaggedEncoding = EncodingUnknown;

struct Entry {
    HostStringRecord record;  // first, so a HostString is also the address of its Entry
    uint64_t serial = 0;
    int32_t refs = 0;
};

// Every string made in this process, live or dead, by the address of its record.
std::unordered_map<HostString, std::unique_ptr<Entry>> &AllStrings() {
    static auto *all = new std::unordered_map<HostString, std::unique_ptr<Entry>>;
    return *all;
}

// The live ones, in the order they were made.
std::map<uint64_t, HostString> &Live() {
    static auto *live = new std::map<uint64_t, HostString>;
    return *live;
}

uint64_t gSerial = 0;
size_t gBadReleases = 0;

Entry *Find(HostString s) {
    auto &all = AllStrings();
    auto it = all.find(s);
    return it == all.end() ? nullptr : it->second.get();
}

}  // namespace

namespace internal {

std::recursive_mutex &HostLock() {
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

HostStringRecord *LiveRecord(HostString s) {
    HostGuard guard(HostLock());
    Entry *e = s ? Find(s) : nullptr;
    return e && e->refs > 0 ? &e->record : nullptr;
}

std::string Describe(HostString s) {
    if (s == nullptr) return "nil";
    HostGuard guard(HostLock());
    Entry *e = Find(s);
    if (e == nullptr) {
        char text[40];
        std::snprintf(text, sizeof text, "foreign %p", static_cast<void *>(s));
        return text;
    }
    return (e->refs > 0 ? "s" : "dead s") + std::to_string(e->serial);
}

void ReleaseOne(HostString s) {
    if (s == nullptr) return;
    HostGuard guard(HostLock());
    Entry *e = Find(s);
    if (e == nullptr || e->refs <= 0) {
        ++gBadReleases;
        return;
    }
    if (--e->refs > 0) return;
    Live().erase(e->serial);
    std::free(const_cast<unsigned char *>(e->record.storage));
    // A plug-in that reads a string after its last release faults at once.
    e->record.storage = nullptr;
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

HostString NewString(std::string_view bytes, uint32_t encoding) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    // The host's byte, the text, and a zero after it that no length covers.
    auto *storage = static_cast<unsigned char *>(std::malloc(bytes.size() + 2));
    if (storage == nullptr) return nullptr;
    storage[0] = 0;
    if (!bytes.empty()) std::memcpy(storage + 1, bytes.data(), bytes.size());
    storage[bytes.size() + 1] = 0;

    auto entry = std::make_unique<Entry>();
    internal::HostGuard guard(internal::HostLock());
    entry->serial = ++gSerial;
    entry->refs = 1;
    entry->record.hostWord1 = 0;
    entry->record.storage = storage;
    entry->record.hostWord3 = 0;
    entry->record.length = static_cast<int32_t>(bytes.size());
    entry->record.encoding = encoding;
    HostString s = &entry->record;
    Live()[entry->serial] = s;
    AllStrings()[s] = std::move(entry);
    return s;
}

HostString NewText(std::string_view utf8, uint32_t encoding) {
    std::optional<std::string> bytes = ConvertBytes(utf8, EncodingUTF8, encoding);
    return bytes ? NewString(*bytes, encoding) : nullptr;
}

HostString internal::NewUntaggedString(std::string_view bytes) { return NewString(bytes, kUntaggedEncoding); }

void Retain(HostString s) {
    internal::HostGuard guard(internal::HostLock());
    Entry *e = s ? Find(s) : nullptr;
    if (e && e->refs > 0) ++e->refs;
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
    Entry *e = s ? Find(s) : nullptr;
    return e && e->refs > 0 ? e->refs : 0;
}

bool IsLive(HostString s) { return internal::LiveRecord(s) != nullptr; }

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
