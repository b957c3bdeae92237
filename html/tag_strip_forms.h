// What the fast forms of tag removal share: the scans the wider forms hand short inputs
// to, the writer that copies runs and replacements straight into the buffer's block, and
// the loop over runs that each form instantiates with its own scan. Included outside any
// target region: the loop and the writer are built for the baseline and inlined into
// each form, and the SSE2 scan carries its own region.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "frame/word.h"
#include "frame/x86.h"
#include "html/tag_strip.h"
#include "platform/memory_manager.h"

namespace {

// ---- The scans ----------------------------------------------------------------------------
// Each form has two: CopyText(s, n, d) copies s to d up to the first '<' in its n bytes and
// gives that position, or n; it may also write the bytes after the '<' up to n, which lie in
// room the caller gave and are overwritten or never read. FindBracket(s, n) gives the
// position of the first '<' or '>' in the n bytes at s, or n. Neither reads past n.

struct WordScan {
    static size_t CopyText(const unsigned char *s, size_t n, unsigned char *d) {
        size_t i = 0;
        for (; i + kWordBytes <= n; i += kWordBytes) {
            const Word w = LoadBytes<Word>(s + i);
            StoreBytes(d + i, w);
            if (EqualBytes(w, '<') != 0) break;
        }
        for (; i < n && s[i] != '<'; ++i) d[i] = s[i];
        return i;
    }
    static size_t FindBracket(const unsigned char *s, size_t n) {
        size_t i = 0;
        for (; i + kWordBytes <= n; i += kWordBytes) {
            const Word w = LoadBytes<Word>(s + i);
            if ((EqualBytes(w, '<') | EqualBytes(w, '>')) != 0) break;
        }
        while (i < n && s[i] != '<' && s[i] != '>') ++i;
        return i;
    }
};

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN

// The vector forms test one vector past the last whole one by loading the input's last
// vector again, overlapping the one before; the bytes it stores again are the ones already
// there. Inputs shorter than a vector go through the next smaller form.
struct Sse2Scan {
    static __m128i Load(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static uint32_t Opens(__m128i x) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('<')))); }
    static uint32_t Brackets(__m128i x) {
        return static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('<')), _mm_cmpeq_epi8(x, _mm_set1_epi8('>')))));
    }
    static size_t CopyText(const unsigned char *s, size_t n, unsigned char *d) {
        if (n < 16) return WordScan::CopyText(s, n, d);
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i x = Load(s + i);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), x);
            const uint32_t m = Opens(x);
            if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
        }
        if (i == n) return n;
        const __m128i x = Load(s + n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 16), x);
        const uint32_t m = Opens(x) >> (16 - (n - i));
        return m != 0 ? i + static_cast<size_t>(__builtin_ctz(m)) : n;
    }
    static size_t FindBracket(const unsigned char *s, size_t n) {
        if (n < 16) return WordScan::FindBracket(s, n);
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const uint32_t m = Brackets(Load(s + i));
            if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
        }
        if (i == n) return n;
        const uint32_t m = Brackets(Load(s + n - 16)) >> (16 - (n - i));
        return m != 0 ? i + static_cast<size_t>(__builtin_ctz(m)) : n;
    }
};

RBSTRINGS_SSE2_END
#endif

// ---- Writing straight into the block ---------------------------------------------------------

// The buffer's block, locked from one growth to the next. The end of the output lives in the
// scanning loop. The block grows in chunks of the writer's own where that is cheaper than
// the twin's append at a time; where it cannot grow that far it is kept, and the next write
// goes through the buffer's own append, which fails only where the output itself does not
// fit. Once the buffer is dead, base is nil and nothing more is written.
struct TagWriter {
    ByteBuffer *buffer;
    unsigned char *base;  // the block's bytes while locked, or nil
    int64_t end;          // the block's end: writes, and stores that spill, stay below it
};

void WriterLock(TagWriter *w) {
    ByteBuffer *b = w->buffer;
    if (b->block == nullptr) {
        w->base = nullptr;
        w->end = 0;
        return;
    }
    HLock(b->block);
    w->base = reinterpret_cast<unsigned char *>(*b->block);
    w->end = b->capacity;
}

void WriterClose(TagWriter *w, int64_t used) {
    if (w->base == nullptr) return;
    w->buffer->used = static_cast<int32_t>(used);
    HUnlock(w->buffer->block);
}

// Appends count bytes through the buffer, unlocked, and gives the end of the output after.
int64_t WriterAppend(TagWriter *w, int64_t used, const unsigned char *bytes, int32_t count) {
    WriterClose(w, used);
    ByteBufferAppend(w->buffer, bytes, count);
    WriterLock(w);
    return w->buffer->used;
}

// Grows the block towards room for need bytes past used, at most to the largest block; a
// block that cannot grow is kept as it was, to be grown by the buffer's append as far as
// the output needs.
void WriterReserve(TagWriter *w, int64_t used, int64_t need) {
    ByteBuffer *b = w->buffer;
    int64_t want = used + need + b->growth.step;
    if (want > INT32_MAX) want = INT32_MAX;
    if (want <= w->end) return;
    WriterClose(w, used);
    SetHandleSize(b->block, static_cast<int32_t>(want));
    b->capacity = GetHandleSize(b->block);
    WriterLock(w);
}

// The replacement, and where it is at most 32 bytes long, a vector of it repeated: each
// store of the vector writes step bytes of whole replacements and spills the rest of the
// 32, which the next store or the text overwrites. The vector is laid out when a tag first
// needs it: a short call often meets none, and laying it out would cost it more than its
// work.
struct Replacement {
    const unsigned char *bytes;
    int32_t length;
    bool ready;
    size_t step;  // 0 when the replacement is longer than 32 bytes
    unsigned char repeated[32];

    Replacement(const unsigned char *r, int32_t n) : bytes(r), length(n), ready(false), step(0) {}

    size_t Step() {
        if (!ready) Build();
        return step;
    }

    void Build() {
        ready = true;
        if (length <= 0 || length > 32) return;
        // A wrapping index: a division per byte would cost more than a short call's work.
        for (size_t k = 0, j = 0; k < sizeof repeated; ++k) {
            repeated[k] = bytes[j];
            if (++j == static_cast<size_t>(length)) j = 0;
        }
        step = sizeof repeated / static_cast<size_t>(length) * static_cast<size_t>(length);
    }

    // count copies at to, where spare bytes are writable.
    void Write(unsigned char *to, uint64_t count, int64_t spare) {
        const uint64_t total = count * static_cast<uint64_t>(length);
        if (Step() != 0 && static_cast<int64_t>(total) + 32 <= spare) {
            for (uint64_t j = 0; j < total; j += step) memcpy(to + j, repeated, 32);
        } else if (length == 1) {
            memset(to, bytes[0], total);
        } else {
            for (uint64_t j = 0; j < total; j += static_cast<uint64_t>(length)) memcpy(to + j, bytes, static_cast<size_t>(length));
        }
    }
};

// count copies of the replacement from used on: as many as fit in the room in place, then
// one through the buffer's append, and on. Gives the end of the output after.
int64_t WriteReplacements(TagWriter *w, Replacement &r, int64_t used, uint64_t count) {
    const uint64_t length = static_cast<uint64_t>(r.length);
    while (count > 0 && w->base != nullptr) {
        const int64_t room = w->end - used;
        const uint64_t fit = room > 0 ? static_cast<uint64_t>(room) / length : 0;
        const uint64_t k = fit < count ? fit : count;
        r.Write(w->base + used, k, w->end - used);
        used += static_cast<int64_t>(k * length);
        count -= k;
        if (count == 0) break;
        used = WriterAppend(w, used, r.bytes, r.length);
        --count;
    }
    return used;
}

// Where a fast form stands: the next byte of text to read, the output's end, the level,
// and the writer's limits as locals (stores through the block's bytes could otherwise
// alias them).
struct TagScan {
    size_t i;
    int64_t used;
    int64_t level;
    unsigned char *base;
    int64_t end;

    void Reload(const TagWriter &w) {
        base = w.base;
        end = w.end;
    }
};

// A text run that outgrows the block grows it by this much at most: enough that a long run
// is moved a few times, little enough that what is asked for past the output stays small.
constexpr uint64_t kTextChunk = 1 << 20;

// No block step: the scan goes by runs alone.
struct NoBlocks {
    static void Blocks(const unsigned char *, size_t, const unsigned char *, int32_t, TagScan *) {}
};

// The fast forms: Scan::Blocks takes what it can in whole blocks of text (and stops short
// of the end or of a full block); the rest goes by runs: text up to a '<' is copied as
// Scan finds its end, and the bytes of a tag are counted between its brackets and
// replaced in one write.
// Writes through w from used on and gives the end of the output after; w needs a buffer
// only where its block may have to grow.
template <typename Scan, typename Step>
inline __attribute__((always_inline)) int64_t StripTagsRun(const unsigned char *text, int32_t length,
                                                           const unsigned char *replacement, int32_t replacementLength,
                                                           TagWriter &w, int64_t used) {
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    Replacement r(replacement, replacementLength);
    TagScan t{0, used, 0, nullptr, 0};
    t.Reload(w);
    while (t.i < n && t.base != nullptr) {
        Step::Blocks(text, n, replacement, replacementLength, &t);
        if (t.i == n) break;
        if (t.level == 0) {
            const size_t left = n - t.i;
            const int64_t room = t.end - t.used;
            const size_t limit = room <= 0 ? 0 : static_cast<uint64_t>(room) < left ? static_cast<size_t>(room) : left;
            const size_t k = Scan::CopyText(text + t.i, limit, t.base + t.used);
            t.used += static_cast<int64_t>(k);
            t.i += k;
            if (t.i == n) break;
            if (text[t.i] == '<') {
                t.level = 1;
                ++t.i;
            } else {
                // The room ran out inside the run: room for the rest of the input, a chunk
                // at most, as a run of text writes a byte for each it reads.
                const uint64_t rest = left - k;
                WriterReserve(&w, t.used, static_cast<int64_t>(rest < kTextChunk ? rest : kTextChunk));
                t.Reload(w);
                if (t.end <= t.used) {
                    t.used = WriterAppend(&w, t.used, text + t.i, 1);
                    t.Reload(w);
                    ++t.i;
                }
            }
            continue;
        }
        const size_t end = t.i + Scan::FindBracket(text + t.i, n - t.i);
        if (replacementLength > 0 && end > t.i) {
            const uint64_t count = end - t.i;
            const uint64_t total = count * static_cast<uint64_t>(replacementLength);
            if (static_cast<int64_t>(total) + 32 > t.end - t.used && total < uint64_t{INT32_MAX}) {
                WriterReserve(&w, t.used, static_cast<int64_t>(total) + 32);
                t.Reload(w);
            }
            if (static_cast<int64_t>(total) + 32 <= t.end - t.used && r.Step() != 0) {
                unsigned char *to = t.base + t.used;
                for (uint64_t j = 0; j < total; j += r.step) memcpy(to + j, r.repeated, 32);
                t.used += static_cast<int64_t>(total);
            } else {
                t.used = WriteReplacements(&w, r, t.used, count);
                t.Reload(w);
                if (t.base == nullptr) break;
            }
        }
        if (end == n) break;
        t.level += text[end] == '<' ? 1 : -1;
        t.i = end + 1;
    }
    return t.used;
}

// Into the buffer's block, grown as the output needs.
template <typename Scan, typename Step>
inline __attribute__((always_inline)) void StripTagsBy(const unsigned char *text, int32_t length,
                                                       const unsigned char *replacement, int32_t replacementLength,
                                                       ByteBuffer *buffer) {
    TagWriter w{buffer, nullptr, 0};
    WriterLock(&w);
    WriterClose(&w, StripTagsRun<Scan, Step>(text, length, replacement, replacementLength, w, buffer->used));
}

// Into out, which holds StripRoom bytes: nothing then has to grow, so no buffer is needed.
// A text shorter than a word costs the scans' set-up more than the plain loop's work.
template <typename Scan, typename Step>
inline __attribute__((always_inline)) size_t StripTagsInto(const unsigned char *text, int32_t length,
                                                           const unsigned char *replacement, int32_t replacementLength,
                                                           unsigned char *out) {
    if (length < static_cast<int32_t>(kWordBytes)) {
        IntoMemory into{out, 0};
        StripEach(text, length, replacement, replacementLength, into);
        return into.used;
    }
    TagWriter w{nullptr, out, StripRoom(length, replacementLength)};
    return static_cast<size_t>(StripTagsRun<Scan, Step>(text, length, replacement, replacementLength, w, 0));
}

}  // namespace
