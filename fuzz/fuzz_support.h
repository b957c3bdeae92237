// Shared by the fuzz targets: the static core bound to the development host, calls that
// take the result's bytes and release it, and the checks every input must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "platform/heap.h"
#include "platform/memory_manager.h"

namespace fuzz {

inline void Bind() {
    if (BindingResolver() != nullptr) return;
    BindingSetResolver(devhost::Resolve);
    // Memory Manager blocks hold a pattern wherever nothing wrote, so that a function that
    // reads what it never wrote differs from the models.
    MemPoisonBlocks(true);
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
    uint32_t encoding;
};

// The result's bytes and tag; the result is released.
inline Taken Take(HostString s) {
    Taken t{s == nullptr, devhost::Bytes(s), HostStringEncoding(s)};
    if (s != nullptr) devhost::Release(s);
    return t;
}

// Reads an input from the front: parameters first, texts after. Past the end every read
// gives zeros or nothing, so any input, the empty one included, is a whole test.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t Int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
    size_t Left() const { return size_ - pos_; }
    std::string Take(size_t n) {
        n = n < Left() ? n : Left();
        std::string s(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    std::string Rest() { return Take(Left()); }
    // A text of up to max bytes, its length read first.
    std::string Text(size_t max) { return Take(max ? Byte() % (max + 1) : 0); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Nil or a string of the bytes, by one bit of a selector.
inline HostString MakeOrNil(bool nil, const std::string &bytes, uint32_t encoding = EncodingUTF8) {
    return nil ? nullptr : Make(bytes, encoding);
}

inline void Release(HostString s) {
    if (s != nullptr) devhost::Release(s);
}

// After each input: nothing of the plug-in's is left but what the target still holds.
inline void CheckNothingLeft(size_t strings) {
    Check(HeapLiveBlocks() == 0, "heap block left");
    Check(MemLiveBlocks() == 0, "Memory Manager block left");
    Check(devhost::LiveStringCount() == strings, "host string left");
    Check(devhost::BadReleaseCount() == 0, "string released twice");
}

}  // namespace fuzz
