// The host's side of the binary interface: the resolver and the six functions it hands
// out, the journal of the calls the plug-in makes into the host, and the switches that
// make the host refuse a name or fail a build or a conversion.
//
// The six functions have C linkage but internal names: the static core that tests link
// has functions of the host's names of its own.
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "devhost/internal.h"

namespace devhost {
namespace {

std::vector<JournalEntry> &TheJournal() {
    static auto *journal = new std::vector<JournalEntry>;
    return *journal;
}

std::set<std::string, std::less<>> &Hidden() {
    static auto *hidden = new std::set<std::string, std::less<>>;
    return *hidden;
}

std::atomic<bool> gJournaling{false};  // read outside the lock by every host call
bool gBuildFails = false;
bool gConvertFails = false;
int32_t gPluginVersion = 0;

}  // namespace

namespace internal {

void Journalize(std::string name, std::string args) {
    HostGuard guard(HostLock());
    if (gJournaling) TheJournal().push_back({std::move(name), std::move(args)});
}

}  // namespace internal

namespace {

using internal::CodeText;
using internal::Describe;

// The entry's text is built only while the journal is on: most calls are never looked at.
template <typename Args>
void Note(const char *name, Args args) {
    if (gJournaling) internal::Journalize(name, args());
}

// Every text function converts its argument and its result, so the text is written
// straight into the new string's storage, with no copy between. Nil when no block was
// had or the result would be longer than a host string.
HostString ConvertedString(std::string_view text, uint32_t from, uint32_t to) {
    const size_t room = internal::ConversionRoom(text.size(), from, to);
    auto *storage = static_cast<unsigned char *>(std::malloc(room + 2));
    if (storage == nullptr) return nullptr;
    size_t written = 0;
    if (internal::ConvertInto(text, from, to, storage + 1, room, &written) != internal::ConvertResult::Done) {
        std::free(storage);
        return nullptr;
    }
    storage[0] = 0;
    storage[written + 1] = 0;
    if (room - written > 64) {
        if (void *smaller = std::realloc(storage, written + 2)) storage = static_cast<unsigned char *>(smaller);
    }
    return internal::AdoptString(storage, written, to);
}

extern "C" {

// A copy of length bytes; nil when the host is told to fail, for a negative length, or
// for a null address with bytes to copy. Untagged until the plug-in sets the encoding.
static HostString HostBuildString(const char *bytes, int32_t length) {
    internal::HostGuard guard(internal::HostLock());
    Note("REALBuildString", [&] {
        const size_t shown = bytes != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
        const std::string text =
            bytes == nullptr ? "nil" : shown ? internal::HexOf(std::string_view(bytes, shown), 32) : "(empty)";
        return text + ", " + std::to_string(length);
    });
    if (gBuildFails || length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    return internal::NewUntaggedString(std::string_view(bytes ? bytes : "", static_cast<size_t>(length)));
}

static void HostSetStringEncoding(HostString s, uint32_t encoding) {
    internal::HostGuard guard(internal::HostLock());
    Note("REALSetStringEncoding", [&] { return Describe(s) + ", " + CodeText(encoding); });
    if (HostStringRecord *r = internal::LiveRecord(s)) r->encoding = encoding;
}

// A new string with the text of s in encoding; nil for nil, a string that is not alive,
// a code the host does not know, a result too long for the host, or when told to fail.
static HostString HostConvertString(HostString s, uint32_t encoding) {
    internal::HostGuard guard(internal::HostLock());
    Note("REALConvertString", [&] { return Describe(s) + ", " + CodeText(encoding); });
    HostStringRecord *r = internal::LiveRecord(s);
    if (gConvertFails || r == nullptr) return nullptr;
    const std::string_view text =
        r->length > 0 ? std::string_view(reinterpret_cast<const char *>(r->storage + 1), static_cast<size_t>(r->length))
                      : std::string_view();
    if (EncodingName(r->encoding) == nullptr || EncodingName(encoding) == nullptr) return nullptr;
    // The plug-in asks for the form a string already has (UTF-8 text for the tag removers,
    // say): the new string is a copy of its bytes, as it is to or from Unknown.
    if (!internal::Converts(r->encoding, encoding)) return NewString(text, encoding);  // nil if too long
    return ConvertedString(text, r->encoding, encoding);
}

static void HostUnlockString(HostString s) {
    Note("REALUnlockString", [&] { return Describe(s); });
    internal::ReleaseOne(s);
}

static void HostRegisterPluginVersion(int32_t version) {
    internal::HostGuard guard(internal::HostLock());
    Note("RegisterPluginVersion", [&] { return std::to_string(version); });
    gPluginVersion = version;
}

// Keeps the declaration if it parses and names a function; a bad one is journaled and
// left out, as a host would refuse to compile it.
static void HostPluginRegisterMethod(const MethodDefinition *definition) {
    internal::HostGuard guard(internal::HostLock());
    const char *text = definition ? definition->declaration : nullptr;
    Note("PluginRegisterMethod", [&] { return std::string(text ? text : "nil"); });
    Declaration d;
    std::string error;
    if (definition == nullptr || text == nullptr) {
        error = "no declaration";
    } else if (definition->function == nullptr) {
        error = "no function";
    } else if (ParseDeclaration(text, &d, &error)) {
        d.function = definition->function;
        internal::AddRegistration(std::move(d));
        return;
    }
    Note("rejected", [&] { return error + (text ? std::string(": ") + text : ""); });
}

// An Intel host does not need a second resolver; this one answers with itself, so that a
// build taking the PowerPC start-up path can still be driven here.
static void *HostResolve(const char *name);

}  // extern "C"

struct Function {
    const char *name;
    void *address;
};

const Function kFunctions[] = {
    {"REALBuildString", reinterpret_cast<void *>(HostBuildString)},
    {"REALSetStringEncoding", reinterpret_cast<void *>(HostSetStringEncoding)},
    {"REALConvertString", reinterpret_cast<void *>(HostConvertString)},
    {"REALUnlockString", reinterpret_cast<void *>(HostUnlockString)},
    {"RegisterPluginVersion", reinterpret_cast<void *>(HostRegisterPluginVersion)},
    {"PluginRegisterMethod", reinterpret_cast<void *>(HostPluginRegisterMethod)},
    {"ResolverPPC", reinterpret_cast<void *>(HostResolve)},
};

extern "C" {

static void *HostResolve(const char *name) {
    internal::HostGuard guard(internal::HostLock());
    Note("resolve", [&] { return std::string(name ? name : "nil"); });
    if (name == nullptr) return nullptr;
    if (Hidden().count(std::string_view(name))) return nullptr;
    for (const Function &f : kFunctions) {
        if (std::string_view(name) == f.name) return f.address;
    }
    return nullptr;
}

}  // extern "C"

}  // namespace

const std::vector<JournalEntry> &Journal() { return TheJournal(); }

void ClearJournal() {
    internal::HostGuard guard(internal::HostLock());
    std::vector<JournalEntry>().swap(TheJournal());
}

void SetJournaling(bool on) { gJournaling = on; }

bool Journaling() { return gJournaling; }

std::vector<std::string> JournalNames() {
    internal::HostGuard guard(internal::HostLock());
    std::vector<std::string> names;
    names.reserve(TheJournal().size());
    for (const auto &entry : TheJournal()) names.push_back(entry.name);
    return names;
}

void HideFunction(std::string_view name, bool hidden) {
    internal::HostGuard guard(internal::HostLock());
    if (hidden) {
        Hidden().insert(std::string(name));
    } else {
        auto it = Hidden().find(name);
        if (it != Hidden().end()) Hidden().erase(it);
    }
}

void ShowAllFunctions() {
    internal::HostGuard guard(internal::HostLock());
    Hidden().clear();
}

void SetBuildFails(bool fails) {
    internal::HostGuard guard(internal::HostLock());
    gBuildFails = fails;
}

void SetConvertFails(bool fails) {
    internal::HostGuard guard(internal::HostLock());
    gConvertFails = fails;
}

void *Resolve(const char *name) { return HostResolve(name); }

}  // namespace devhost
