// The shape the entity encoder and decoder share: the argument converted to UTF-16 by
// the host, one pass over its code units into a Utf16Buffer, the result as UTF-8.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "frame/host.h"

#include "frame/x86.h"

// Unit i of UTF-16 text. The host's storage starts one byte into its block, so units are
// read bytewise.
inline uint16_t UnitAt(const unsigned char *data, int32_t i) {
    uint16_t unit;
    memcpy(&unit, data + 2 * static_cast<size_t>(i), 2);
    return unit;
}

// The entity encoder and decoder, each as a plain pass that states its behaviour a unit
// at a time through the buffer's appends, and as fast forms that find the next unit that
// needs work with a word or vector scan and copy the run before it whole. Every form
// writes the same units, and fails only where the storage those units need cannot be had.
void EncodeUnitsPlain(const unsigned char *units, int32_t count, Utf16Buffer *out);
void DecodeUnitsPlain(const unsigned char *units, int32_t count, Utf16Buffer *out);
// The fastest form at or below isa; the plain pass for Isa::Plain.
const Utf16Pass &EncodeUnitsFor(Isa isa);
const Utf16Pass &DecodeUnitsFor(Isa isa);
// Each instruction set's form, named by its record in plugin/isa_*.cpp.
extern const Utf16Pass kEntityEncodePlain, kEntityEncodeWord;
#if defined(RBSTRINGS_X86)
extern const Utf16Pass kEntityEncodeSse2, kEntityEncodeAvx2;
#endif
extern const Utf16Pass kEntityDecodePlain, kEntityDecodeWord;
#if defined(RBSTRINGS_X86)
extern const Utf16Pass kEntityDecodeSse2, kEntityDecodeAvx2;
#endif

// Writing straight into a Utf16Buffer's storage, a block that stays locked from one growth
// to the next rather than for each append, or the caller's room. A write that does not fit grows the block to what
// the text needs with it, and no more: where that much cannot be had the buffer is dead
// (the Memory Manager's own growth leaves room ahead). Once the buffer is dead, at is nil
// and nothing more is written.
struct Utf16Writer {
    Utf16Buffer *buffer;
    unsigned char *at;  // the storage's bytes while locked, or nil
    int64_t limit;      // the bytes the storage holds, which any write may reach; -1 when dead
};

inline void Utf16WriterLock(Utf16Writer *w) {
    Utf16Buffer *b = w->buffer;
    if (b->room != nullptr) {
        w->at = b->room;
        w->limit = b->capacity;
        return;
    }
    if (b->block == nullptr) {
        w->at = nullptr;
        w->limit = -1;
        return;
    }
    HLock(b->block);
    w->at = reinterpret_cast<unsigned char *>(*b->block);
    w->limit = b->capacity;
}

inline void Utf16WriterUnlock(Utf16Writer *w) {
    if (w->at != nullptr && w->buffer->room == nullptr) HUnlock(w->buffer->block);
}

inline void Utf16WriterOpen(Utf16Writer *w, Utf16Buffer *buffer) {
    w->buffer = buffer;
    Utf16WriterLock(w);
}

inline void Utf16WriterClose(Utf16Writer *w) { Utf16WriterUnlock(w); }

// Grows the block, unlocked, so that the text may reach end bytes; false when the buffer
// is dead, or dies of it.
bool Utf16WriterGrow(Utf16Writer *w, int64_t end);

inline void Utf16WriterUnit(Utf16Writer *w, uint16_t unit) {
    Utf16Buffer *b = w->buffer;
    const int64_t end = 2 * static_cast<int64_t>(b->count);
    if (end + 2 > w->limit && !Utf16WriterGrow(w, end + 2)) return;
    memcpy(w->at + end, &unit, 2);
    ++b->count;
}

// n units read from units, unaligned.
inline void Utf16WriterUnits(Utf16Writer *w, const unsigned char *units, size_t n) {
    Utf16Buffer *b = w->buffer;
    const int64_t end = 2 * static_cast<int64_t>(b->count);
    const int64_t needed = end + 2 * static_cast<int64_t>(n);
    if (needed > w->limit && !Utf16WriterGrow(w, needed)) return;
    memcpy(w->at + end, units, 2 * n);
    b->count += static_cast<int32_t>(n);
}

// Where a reference of up to ten units may be written straight away, at the end of the
// text, with no growth: nil when ten units more would not fit. Utf16WriterWrote then
// counts the units written there.
inline unsigned char *Utf16WriterRoomForReference(Utf16Writer *w) {
    const int64_t end = 2 * static_cast<int64_t>(w->buffer->count);
    return end + 20 <= w->limit ? w->at + end : nullptr;
}

inline void Utf16WriterWrote(Utf16Writer *w, int32_t units) { w->buffer->count += units; }

// A reference of count units (at most ten): '&', its name or '#' and digits, ';'. Where
// ten units more fit, all ten are stored, which compiles to a few fixed moves; the extra
// units lie past the end and are overwritten or never read.
inline void Utf16WriterReference(Utf16Writer *w, const uint16_t *units, int32_t count) {
    Utf16Buffer *b = w->buffer;
    const int64_t end = 2 * static_cast<int64_t>(b->count);
    if (end + 20 <= w->limit) {
        memcpy(w->at + end, units, 20);
    } else {
        if (end + 2 * count > w->limit && !Utf16WriterGrow(w, end + 2 * count)) return;
        memcpy(w->at + end, units, 2 * static_cast<size_t>(count));
    }
    b->count += count;
}

// Copies the run of units that Scan passes over from i on, and gives where it ends.
template <size_t (*Scan)(const unsigned char *, size_t, size_t)>
size_t CopyRunWith(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    const size_t j = Scan(data, i, n);
    Utf16WriterUnits(w, data + 2 * i, j - i);
    return j;
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
// CopyRunWith<Scan>, with each vector of eight units stored as it is tested: Marks sets a
// mask bit in either byte, or both, of each unit that ends the run. The units past the run
// land beyond the text, in room the block has without growing, and are overwritten next.
template <uint32_t (*Marks)(__m128i), size_t (*Scan)(const unsigned char *, size_t, size_t)>
size_t CopyRunSse2With(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    Utf16Buffer *b = w->buffer;
    int64_t end = 2 * static_cast<int64_t>(b->count);
    for (; i + 8 <= n && end + 16 <= w->limit; i += 8, end += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w->at + end), x);
        const uint32_t m = Marks(x);
        if (m != 0) {
            b->count = static_cast<int32_t>((end + __builtin_ctz(m)) / 2);
            return i + static_cast<size_t>(__builtin_ctz(m)) / 2;
        }
    }
    b->count = static_cast<int32_t>(end / 2);
    const size_t j = Scan(data, i, n);
    Utf16WriterUnits(w, data + 2 * i, j - i);
    return j;
}

// Blocks of eight units from i, written straight into the buffer's room, while a block
// has kUnits units to read from its start and kReach bytes to write unaided; gives where
// it stopped. Each block is stored as it is; Marks sets mask bits for the units that need
// work, and step(at, out) writes over the unit at at what it becomes and gives the first
// unit after what it took, whose eight are stored again after it. A block ends past its
// eighth unit when a step runs on. Before the steps, whole(x, marks, i, out, lastBase,
// last) may take the block, and the blocks after it, another way: it moves i and out past
// what it wrote and gives true, or leaves them and gives false.
struct NoWholeBlocks {
    bool operator()(__m128i, uint32_t, size_t &, unsigned char *&, size_t, const unsigned char *) const { return false; }
};

template <uint32_t (*Marks)(__m128i), size_t kUnits, int64_t kReach, typename Step, typename Whole = NoWholeBlocks>
size_t Utf16BlocksSse2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w, Step step,
                       Whole whole = Whole()) {
    if (n < kUnits || w->limit < kReach) return i;
    unsigned char *const begin = w->at + 2 * static_cast<size_t>(w->buffer->count);
    unsigned char *out = begin;
    const unsigned char *const last = w->at + (w->limit - kReach);  // the last start with room
    const size_t lastBase = n - kUnits;
    while (i <= lastBase && out <= last) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
        uint32_t marks = Marks(x);
        if (marks == 0) {
            i += 8;
            out += 16;
            continue;
        }
        if (whole(x, marks, i, out, lastBase, last)) continue;
        const size_t base = i;  // i is the first unit not yet written, and out where it goes
        do {
            const size_t at = base + static_cast<size_t>(__builtin_ctz(marks)) / 2;
            out += 2 * (at - i);
            i = step(at, out);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * i)));
            marks = i - base >= 8 ? 0 : marks & ~0u << (2 * (i - base));
        } while (marks != 0);
        if (i < base + 8) {
            out += 2 * (base + 8 - i);
            i = base + 8;
        }
    }
    w->buffer->count += static_cast<int32_t>((out - begin) / 2);
    return i;
}
RBSTRINGS_SSE2_END
#endif

// A pass with no block step: every unit goes through the runs and their work.
inline size_t NoBlocks(const unsigned char *, size_t i, size_t, Utf16Writer *) { return i; }

// A fast pass over count units: Blocks does what it can in whole blocks written straight
// into the buffer's room and gives where it stopped (near the end of the text, or where
// the buffer may have to grow); CopyRun copies each run that needs no work and gives
// where it ends; Work takes what ends it and gives where the next run starts. The runs
// and their work grow the block wherever a write would not fit.
//
// It is always inlined: the pass of an x86 form is built for SSE2 by Utf16PassSse2With
// below, and only then may the scans and steps it calls be inlined into it (on 32-bit x86
// the baseline has no SSE2). An AVX2 form takes it too: its block step is large enough
// to stay a call, and a pass built for AVX2 was no faster on 64-bit x86 and slower on
// short mixed text.
template <size_t (*CopyRun)(const unsigned char *, size_t, size_t, Utf16Writer *),
          size_t (*Work)(const unsigned char *, size_t, size_t, Utf16Writer *),
          size_t (*Blocks)(const unsigned char *, size_t, size_t, Utf16Writer *) = NoBlocks>
__attribute__((always_inline)) inline void Utf16PassWith(const unsigned char *data, int32_t count,
                                                         Utf16Buffer *buffer) {
    if (count <= 0) return;  // no lock for text that has no unit
    const auto n = static_cast<size_t>(count);
    Utf16Writer w;
    Utf16WriterOpen(&w, buffer);
    size_t i = 0;
    while (i < n && w.at != nullptr) {
        i = Blocks(data, i, n, &w);
        if (i == n) break;
        const size_t j = CopyRun(data, i, n, &w);
        if (j == n) break;
        i = Work(data, n, j, &w);
    }
    Utf16WriterClose(&w);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
template <size_t (*CopyRun)(const unsigned char *, size_t, size_t, Utf16Writer *),
          size_t (*Work)(const unsigned char *, size_t, size_t, Utf16Writer *),
          size_t (*Blocks)(const unsigned char *, size_t, size_t, Utf16Writer *) = NoBlocks>
void Utf16PassSse2With(const unsigned char *data, int32_t count, Utf16Buffer *buffer) {
    Utf16PassWith<CopyRun, Work, Blocks>(data, count, buffer);
}
RBSTRINGS_SSE2_END
#endif

// The first block of a pass's buffer for a text of bytes bytes (in UTF-16). A short text
// takes a block the C heap serves from its per-thread cache, which is most of the cost
// of a short call once the block is larger than the text needs.
using Utf16FirstBlock = int64_t (*)(int64_t bytes);

// A text whose first block would be at most this many bytes is written into room of this
// size on the stack instead: on a short text the block's request and release, and its
// locks, cost more than the pass, most of all on a 32-bit processor. A result that
// outgrows the room moves to a block.
constexpr int32_t kUtf16PassOnStack = 1024;

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short.
// The buffer starts at firstBlock's size; the converted copy is released on every path.
// Inlined into each coder's wrapper, with its first block: on a short text a call, and on
// a 32-bit processor the code position it must find, cost more than the shell's own work.
__attribute__((always_inline)) inline HostString RunUtf16Pass(HostString s, Utf16Pass pass, Utf16FirstBlock firstBlock) {
    if (s == nullptr) return nullptr;
    HostString u = REALConvertString(s, EncodingUTF16);
    if (u == nullptr) return nullptr;
    const int32_t length = HostStringLength(u);
    if (length < 2) {  // no unit: the result is empty, which the host gets as nil
        REALUnlockString(u);
        return nullptr;
    }
    Utf16Buffer buffer;
    unsigned char room[kUtf16PassOnStack];
    const int64_t first = firstBlock(length);
    if (first <= kUtf16PassOnStack) {
        Utf16BufferInitIn(&buffer, room, kUtf16PassOnStack);
    } else if (!Utf16BufferInit(&buffer, first)) {
        REALUnlockString(u);
        return nullptr;
    }
    pass(HostStringData(u), length / 2, &buffer);  // an odd last byte is no unit
    REALUnlockString(u);
    if (buffer.room != nullptr) return MakeHostString(room, 2 * buffer.count, EncodingUTF16);
    return Utf16BufferFinish(&buffer);
}
