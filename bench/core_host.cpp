/*
 * Supplies a host that does close to nothing, plus the switch between it and the development host.
 * CoreResolve hands out the callbacks by name, and they work on file-level state: one record for
 * the last string built and one for the last conversion. A new build or conversion therefore
 * overwrites the previous one, and results have no owner to release them. Choose the host with
 * UseHost and set the capture mode before the call to be measured, then read the length or the
 * bytes before the next build.
 */
#include "bench/core_host.h"

#include <cstring>
#include <optional>

#include "devhost/devhost.h"

namespace bench {
namespace {

bool gCapture = false;
std::string gCaptured;
std::string gConverted;
HostStringRecord gResult;     // what REALBuildString hands out, reused call after call
HostStringRecord gConvertedResult;
int32_t gBuildLength = 0;

// The host's byte before the text, for records over storage the stub owns.
std::string WithHostByte(std::string_view bytes) {
    // Text starts at storage + 1, so "ab" is kept as four bytes: zero, a, b, zero.
    std::string s(1, '\0');
    s.append(bytes);
    s.push_back('\0');
    return s;
}

extern "C" {

static HostString CoreBuildString(const char *bytes, int32_t length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    gResult = HostStringRecord{};
    gResult.length = length;
    gBuildLength = length;
    gResult.encoding = EncodingUnknown;
    if (gCapture) {
        gCaptured = WithHostByte(std::string_view(bytes ? bytes : "", static_cast<size_t>(length)));
        gResult.storage = reinterpret_cast<const unsigned char *>(gCaptured.data());
    } else {
        // The plug-in frees its block after building: nothing reads these bytes later.
        gResult.storage = reinterpret_cast<const unsigned char *>(bytes) - 1;
    }
    return &gResult;
}

static void CoreSetStringEncoding(HostString s, uint32_t encoding) {
    // Only the tag changes; the bytes stay as they were built.
    if (s != nullptr) s->encoding = encoding;
}

static HostString CoreConvertString(HostString s, uint32_t encoding) {
    if (s == nullptr) return nullptr;
    if (s->encoding == encoding) return s;
    // This must come before the bytes are read: without capture, gResult points at a block the
    // plug-in may already have freed.
    if (s == &gResult && !gCapture) return s;  // the host's half of a UTF-16 result
    std::string_view bytes(reinterpret_cast<const char *>(s->storage + 1), static_cast<size_t>(s->length > 0 ? s->length : 0));
    std::optional<std::string> text = devhost::ConvertBytes(bytes, s->encoding, encoding);
    if (!text) return nullptr;
    // The input may itself lie in gConverted, so the new text is complete in its own string before
    // this overwrites it.
    gConverted = WithHostByte(*text);
    gConvertedResult = HostStringRecord{};
    gConvertedResult.storage = reinterpret_cast<const unsigned char *>(gConverted.data());
    gConvertedResult.length = static_cast<int32_t>(text->size());
    gConvertedResult.encoding = encoding;
    // LastCoreResult then gives the converted text, while gBuildLength keeps the length before
    // conversion.
    if (s == &gResult) gCaptured = gConverted;
    return &gConvertedResult;
}

static void CoreUnlockString(HostString) {}

static void CoreRegister(const MethodDefinition *) {}

static void *CoreResolve(const char *name) {
    struct Entry {
        const char *name;
        void *address;
    };
    static const Entry kEntries[] = {
        {"REALBuildString", reinterpret_cast<void *>(CoreBuildString)},
        {"REALSetStringEncoding", reinterpret_cast<void *>(CoreSetStringEncoding)},
        {"REALConvertString", reinterpret_cast<void *>(CoreConvertString)},
        {"REALUnlockString", reinterpret_cast<void *>(CoreUnlockString)},
        {"PluginRegisterMethod", reinterpret_cast<void *>(CoreRegister)},
    };
    for (const Entry &e : kEntries) {
        if (name != nullptr && strcmp(name, e.name) == 0) return e.address;
    }
    return nullptr;
}

}  // extern "C"

}  // namespace

void UseHost(HostKind host) {
    HostResolver wanted = host == HostKind::Dev ? devhost::Resolve : CoreResolve;
    if (BindingResolver() == wanted) return;
    // Resetting first keeps addresses bound from the previous host from surviving the switch.
    BindingReset();
    BindingSetResolver(wanted);
}

HostStringRecord CoreRecord(std::string_view bytes, uint32_t encoding) {
    HostStringRecord r{};
    // Nothing is copied, and storage points one byte ahead of the text; Window leaves room for
    // that byte.
    r.storage = reinterpret_cast<const unsigned char *>(bytes.data()) - 1;
    r.length = static_cast<int32_t>(bytes.size());
    r.encoding = encoding;
    return r;
}

// A call that builds nothing (a nil result) leaves nothing captured.
void SetCoreCapture(bool on) {
    gCapture = on;
    gBuildLength = 0;
    gCaptured.clear();
}

int32_t LastCoreBuildLength() { return gBuildLength; }

std::string LastCoreResult() {
    // Without the host's byte before the text and the zero after it.
    return gCaptured.size() >= 2 ? gCaptured.substr(1, gCaptured.size() - 2) : std::string();
}

}  // namespace bench
