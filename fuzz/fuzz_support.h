// Shared by the fuzz targets: the static core bound to the development host, calls that
// take the result's bytes and release it, and the checks every input must pass.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "platform/heap.h"
#include "platform/memory_manager.h"

namespace fuzz {

inline void Bind() {
    if (BindingResolver() == nullptr) BindingSetResolver(devhost::Resolve);
}

inline void Fail(const char *what) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

inline void Check(bool ok, const char *what) {
    if (!ok) Fail(what);
}

// A host string of the given bytes and tag; released by Take or devhost::Release.
inline HostString Make(const std::string &bytes, uint32_t encoding = EncodingUTF8) {
    return devhost::NewString(bytes, encoding);
}

struct Taken {
    bool nil;
    std::string bytes;
};

// The result's bytes; the result is released.
inline Taken Take(HostString s) {
    Taken t{s == nullptr, devhost::Bytes(s)};
    if (s != nullptr) devhost::Release(s);
    return t;
}

// After each input: nothing of the plug-in's is left but what the target still holds.
inline void CheckNothingLeft(size_t strings) {
    Check(HeapLiveBlocks() == 0, "heap block left");
    Check(MemLiveBlocks() == 0, "Memory Manager block left");
    Check(devhost::LiveStringCount() == strings, "host string left");
    Check(devhost::BadReleaseCount() == 0, "string released twice");
}

}  // namespace fuzz
