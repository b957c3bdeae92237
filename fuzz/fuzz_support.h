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

// A text built from a plan in the input, not taken from it whole: random bytes almost
// never hold a thousand plain units with one reference of exactly nine units after
// them, yet that is where a vector form's bounds and stretch ends go wrong. Each step of
// the plan is a byte:
//   00 l:2 s:4   a run of plain filler, kRunLengths[s] - 1 + l units long, so that
//                every length around a vector, a block or a stretch is a step away
//   01 h:6       the target's mark numbered h * 256 + the next byte (a reference, an
//                escape), modulo the number of marks
//   10 .. w n:3  the next n + 1 units from the input as they are (two bytes each when
//                w is set and the text is of 16-bit units); for n = 7, bytes up to the
//                next 0 byte or 64 of them, so that a dictionary's words go in whole
//   11 . x n:4   n digits, hexadecimal when x is set, from a counter the input starts
// The filler runs through the target's plain units from where the last run stopped, so
// that runs differ and a mark's next unit is often one that could lengthen it.
constexpr size_t kRunLengths[16] = {1, 2, 4, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 256, 1024, 1025};
constexpr size_t kShapedMaxUnits = 1 << 14;

template <typename Unit>
std::vector<Unit> Shaped(Input &in, const std::vector<std::vector<Unit>> &marks, const std::vector<Unit> &filler) {
    std::vector<Unit> text;
    size_t next = 0;
    uint32_t counter = in.Byte();
    while (in.Left() > 0 && text.size() < kShapedMaxUnits) {
        const uint8_t step = in.Byte();
        switch (step >> 6) {
            case 0: {
                const size_t length = kRunLengths[step & 15] - 1 + (step >> 4 & 3);
                for (size_t k = 0; k < length; ++k) text.push_back(filler[next++ % filler.size()]);
                break;
            }
            case 1: {
                const std::vector<Unit> &mark = marks[((step & 63u) << 8 | in.Byte()) % marks.size()];
                text.insert(text.end(), mark.begin(), mark.end());
                break;
            }
            case 2:
                if ((step & 7) == 7) {
                    for (int k = 0; k < 64 && in.Left() > 0; ++k) {
                        const uint8_t b = in.Byte();
                        if (b == 0) break;
                        text.push_back(b);
                    }
                    break;
                }
                for (int k = 0; k <= (step & 7) && in.Left() > 0; ++k) {
                    Unit u = in.Byte();
                    if (sizeof(Unit) > 1 && (step & 8)) u = static_cast<Unit>(u << 8 | in.Byte());
                    text.push_back(u);
                }
                break;
            default:
                for (int k = 0; k < (step & 15); ++k) {
                    const unsigned digit = counter % (step & 16 ? 16 : 10);
                    counter = counter * 7 + 3;
                    text.push_back(static_cast<Unit>(digit < 10 ? '0' + digit : 'A' + digit - 10 + (counter & 32)));
                }
                break;
        }
    }
    if (text.size() > kShapedMaxUnits) text.resize(kShapedMaxUnits);
    return text;
}

// The units of ASCII text, for the lists of marks.
template <typename Unit>
std::vector<Unit> Units(const char *ascii) {
    std::vector<Unit> units;
    for (const char *c = ascii; *c != 0; ++c) units.push_back(static_cast<Unit>(static_cast<unsigned char>(*c)));
    return units;
}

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
