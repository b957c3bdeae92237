// What the quoted-printable forms share: the byte classes, the line builder, the fast
// encoder's writer and step loop, which each form feeds with its own scan and its own
// writer of text outside ASCII, and the decoder's loop and its special bytes. Everything
// here with code is in an unnamed namespace, so that each form's file builds its own copy,
// for the baseline unless it stands in a target region.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "frame/word.h"
#include "frame/x86.h"
#include "transfer/qp_codec.h"

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// ---- Encoding -------------------------------------------------------------------------
enum QpClass : unsigned char { QpLiteral, QpEscape, QpWhitespace, QpLineBreak };

struct QpClasses {
    QpClass of[256];
};

// Printable ASCII but '=' and the space is literal; tab and space wait to see whether a
// line break follows; CR and LF are line breaks; every other byte is escaped.
constexpr QpClasses BuildQpClassTable() {
    QpClasses table{};
    for (int c = 0; c < 256; ++c) {
        if (c == 0x09 || c == 0x20) {
            table.of[c] = QpWhitespace;
        } else if (c == kCR || c == kLF) {
            table.of[c] = QpLineBreak;
        } else if (c >= 0x21 && c <= 0x7E && c != '=') {
            table.of[c] = QpLiteral;
        } else {
            table.of[c] = QpEscape;
        }
    }
    return table;
}

constexpr int CountClass(const QpClasses &table, QpClass cls) {
    int n = 0;
    for (QpClass c : table.of) n += c == cls ? 1 : 0;
    return n;
}

constexpr QpClasses QpClassTable = BuildQpClassTable();
static_assert(sizeof QpClassTable.of / sizeof QpClassTable.of[0] == 256);
static_assert(CountClass(QpClassTable, QpLiteral) == 93);
static_assert(CountClass(QpClassTable, QpEscape) == 159);
static_assert(CountClass(QpClassTable, QpWhitespace) == 2);
static_assert(CountClass(QpClassTable, QpLineBreak) == 2);

}  // namespace

struct QpWriter {
    ByteBuffer *out;
    int64_t limit;   // the line length less one: a group may not bring the column there
    int64_t column;  // characters on the current line, not counting a line break
};

// The plain form's encoding of in[i] up to end, from a place where no space or tab is
// held, through the buffer's appends; a space or tab still held at end goes out as a
// literal, as at the end of the input. Gives the column. The fast forms hand it what they
// do not write themselves.
int64_t QpEncodeRange(QpWriter *w, const unsigned char *in, int32_t i, int32_t end);

namespace {

// ---- The fast forms ---------------------------------------------------------------------
// A space or tab is written as a literal unless a line break follows it, so the bytes
// that go out as they are, bar that one case, are the literals, the space and the tab.
// Scans give the first other byte from i on, or n.
inline bool QpPlain(unsigned char c) { return QpClassTable.of[c] == QpLiteral || c == ' ' || c == '\t'; }

[[maybe_unused]] size_t QpScanPlain(const unsigned char *in, size_t i, size_t n) {
    while (i < n && QpPlain(in[i])) ++i;
    return i;
}

// Not zero when some byte of the word is not plain: the high bit of each byte that is

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
[[maybe_unused]] size_t QpScanSse2(const unsigned char *in, size_t i, size_t n) {
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
        const __m128i plain = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('=')), printable),
                                           _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')));
        const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(plain)) ^ 0xFFFF;
        if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
    }
    return QpScanPlain(in, i, n);
}
RBSTRINGS_SSE2_END
#endif

// Writing straight into the buffer's block, locked from one growth to the next. A step
// covers the input from a place where the plain form holds no space or tab to the next
// such place; before it the writer makes room for the most the step can write, and the
// step is written here. The block grows in chunks of its own, not where the plain form's
// appends would grow it: the bytes are the same, the requests need not be.
struct QpFastWriter {
    QpWriter line;
    unsigned char *at;  // the block's bytes while locked, or nil
};

inline void QpLock(QpFastWriter *f) {
    ByteBuffer *b = f->line.out;
    f->at = nullptr;
    if (b->block == nullptr) return;
    HLock(b->block);
    f->at = reinterpret_cast<unsigned char *>(*b->block);
}

inline void QpUnlock(QpFastWriter *f) {
    if (f->at != nullptr) HUnlock(f->line.out->block);
}

// Makes room for most more bytes, a step's worst case, which the step seldom writes.
// Where the block cannot grow that far it is kept as it was, and false: the plain form
// then writes the step, growing only as far as its bytes need, so that the result is nil
// only where its own storage cannot be had.
inline bool QpReserve(QpFastWriter *f, int64_t most) {
    ByteBuffer *b = f->line.out;
    const int64_t end = static_cast<int64_t>(b->used) + most;
    if (end <= b->capacity) return true;
    if (end > INT32_MAX) return false;
    QpUnlock(f);
    const int64_t asked = end + 4096;
    SetHandleSize(b->block, static_cast<int32_t>(asked > INT32_MAX ? INT32_MAX : asked));
    b->capacity = GetHandleSize(b->block);
    QpLock(f);
    return end <= b->capacity;
}

inline void QpPut(QpFastWriter *f, const void *bytes, size_t k) {
    ByteBuffer *b = f->line.out;
    memcpy(f->at + b->used, bytes, k);
    b->used += static_cast<int32_t>(k);
}

// ---- The line builder -------------------------------------------------------------------
// Every form writes its lines through these, or cuts a laid-out run by the same two rules,
// so that the line-length rule lives here alone. A soft line break goes before a group
// that would bring the column to the limit, so an escape is never split; even at the start
// of a line, for line lengths too small to hold the group. After that check a group always
// goes on the line, and literals after it while they leave the column below the limit.
constexpr bool QpBreakBefore(int64_t column, int64_t k, int64_t limit) { return column + k >= limit; }
constexpr int64_t QpLineRoom(int64_t limit, int64_t column) { return limit - 1 - column; }

// Where the bytes go: the plain form appends, growing the buffer as far as its bytes need;
// the fast forms store into the locked block, room made beforehand.
inline QpWriter &QpLine(QpWriter *w) { return *w; }
inline void QpEmit(QpWriter *w, const void *bytes, size_t k) { ByteBufferAppend(w->out, bytes, static_cast<int32_t>(k)); }
inline QpWriter &QpLine(QpFastWriter *f) { return f->line; }
inline void QpEmit(QpFastWriter *f, const void *bytes, size_t k) { QpPut(f, bytes, k); }

template <class W>
inline void QpLineGroup(W *w, const unsigned char *group, size_t k) {
    QpWriter &line = QpLine(w);
    if (QpBreakBefore(line.column, static_cast<int64_t>(k), line.limit)) {
        QpEmit(w, "=\r\n", 3);
        line.column = 0;
    }
    QpEmit(w, group, k);
    line.column += static_cast<int64_t>(k);
}

// A run of literal bytes, as one group each would be written but a line's worth at a time.
template <class W>
inline void QpLineLiterals(W *w, const unsigned char *run, size_t m) {
    QpWriter &line = QpLine(w);
    while (m > 0) {
        if (QpBreakBefore(line.column, 1, line.limit)) {
            QpEmit(w, "=\r\n", 3);
            line.column = 0;
        }
        const int64_t room = QpLineRoom(line.limit, line.column);
        const size_t take = room < 1 ? 1 : static_cast<uint64_t>(room) < m ? static_cast<size_t>(room) : m;
        QpEmit(w, run, take);
        line.column += static_cast<int64_t>(take);
        run += take;
        m -= take;
    }
}

template <class W>
inline void QpLineEscape(W *w, unsigned char c) {
    const unsigned char group[3] = {'=', static_cast<unsigned char>(kHexDigits[c >> 4]),
                                    static_cast<unsigned char>(kHexDigits[c & 15])};
    QpLineGroup(w, group, 3);
}

// Plain bytes (literals, spaces, tabs), the last of a line of the input where lineEnds: a
// space or tab that would end the line is escaped then, since a decoder may drop trailing
// whitespace. At the end of the input no line ends (a soft break follows), so that one
// stays a literal.
template <class W>
inline void QpLineRun(W *w, const unsigned char *run, size_t m, bool lineEnds) {
    size_t kept = m;
    if (lineEnds && kept > 0 && (run[kept - 1] == ' ' || run[kept - 1] == '\t')) --kept;
    QpLineLiterals(w, run, kept);
    if (kept < m) QpLineEscape(w, run[kept]);
}

template <class W>
inline void QpLineHardBreak(W *w) {
    QpEmit(w, "\r\n", 2);
    QpLine(w).column = 0;
}

// Output that does not end with a line break of the input ends with a soft one; through
// the buffer's append, once the fast forms have let go of the block.
inline void QpLineFinish(QpWriter *w) {
    if (w->column > 0) QpEmit(w, "=\r\n", 3);
}

// Each byte as it goes out, in the first of four bytes so that it moves as one word: a
// literal, space or tab as itself, any other byte as '=' and two digits. The fourth byte
// holds the width (1 or 3) and marks a space or tab, and a line break, which is written
// otherwise.
constexpr unsigned char kQpWidth = 3, kQpBlank = 0x10, kQpBreak = 0x20;

struct QpGroupTable {
    unsigned char of[256][4];
};

constexpr QpGroupTable MakeQpGroups() {
    QpGroupTable table{};
    for (int c = 0; c < 256; ++c) {
        unsigned char *g = table.of[c];
        switch (QpClassTable.of[c]) {
            case QpEscape:
                g[0] = '=';
                g[1] = static_cast<unsigned char>(kHexDigits[c >> 4]);
                g[2] = static_cast<unsigned char>(kHexDigits[c & 15]);
                g[3] = 3;
                break;
            case QpLiteral:
                g[0] = static_cast<unsigned char>(c);
                g[3] = 1;
                break;
            case QpWhitespace:
                g[0] = static_cast<unsigned char>(c);
                g[3] = 1 | kQpBlank;
                break;
            case QpLineBreak:
                g[3] = kQpBreak;
                break;
        }
    }
    return table;
}

constexpr QpGroupTable kQpGroups = MakeQpGroups();
static_assert(sizeof kQpGroups.of / sizeof kQpGroups.of[0] == 256);

// Past this many plain bytes in a row, a run is better copied whole.
constexpr unsigned kQpMixedPlainRun = 16;

// Text outside ASCII and binary data mix escapes with short runs of plain bytes: those
// go a byte at a time with no branch on the byte, the soft line break stored always and
// kept when the group would not fit. It stops before a line break, a space or tab before
// one, a plain run long enough to copy whole, the last byte, or where the block might not
// hold what the next bytes write; it gives the position. Every byte written here is what
// the plain form writes for it, so either may go on from where this stops.
[[maybe_unused]] size_t QpPutMixed(QpFastWriter *f, const unsigned char *in, size_t i, size_t n) {
    ByteBuffer *out = f->line.out;
    const int64_t limit = f->line.limit;
    int64_t column = f->line.column;
    unsigned char *w = f->at + out->used;
    unsigned plainRun = 0;
    // A byte writes at most six bytes, a soft line break and an escape, and the stores
    // reach one past them.
    constexpr size_t kChunk = 64;
    while (n - i > 1) {
        const size_t stop = n - 1 - i > kChunk ? i + kChunk : n - 1;
        if ((w - f->at) + 6 * static_cast<int64_t>(stop - i) + 8 > out->capacity) break;
        unsigned next = kQpGroups.of[in[i]][3];
        for (; i < stop; ++i) {
            const unsigned char *group = kQpGroups.of[in[i]];
            const unsigned meta = next;
            next = kQpGroups.of[in[i + 1]][3];
            if (((meta | (meta << 1 & next)) & kQpBreak) != 0) goto done;
            const unsigned k = meta & kQpWidth;
            // Masks, not branches: whether a byte is plain, and whether a soft break
            // comes before it, follow no pattern in such text.
            plainRun = (plainRun + 1) & ((k >> 1) - 1);
            if (plainRun > kQpMixedPlainRun) goto done;
            const int64_t soft = -static_cast<int64_t>(QpBreakBefore(column, k, limit));
            memcpy(w, "=\r\n", 4);
            w += soft & 3;
            column &= ~soft;
            memcpy(w, group, 4);
            w += k;
            column += k;
        }
    }
done:
    out->used = static_cast<int32_t>(w - f->at);
    f->line.column = column;
    return i;
}

// Where a step that ends with the byte at j ends: past it, and past the other half of a
// line break; at the end, the end.
inline size_t QpPastByte(const unsigned char *in, size_t j, size_t n) {
    if (j >= n) return n;
    size_t next = j + 1;
    if (in[j] == kCR || in[j] == kLF) {
        const unsigned char partner = in[j] == kCR ? kLF : kCR;
        if (next < n && in[next] == partner) ++next;
    }
    return next;
}

// The longest step that the check before it covers, in input bytes: a step of m bytes
// writes at most 4 m + 8 (every byte a group after a soft break, at worst an escape).
constexpr size_t kQpLongestStep = 4096;

// A writer that leaves the next bytes to the step: for forms whose plain text goes best
// through the scan and the step's copies.
inline size_t QpPutNothing(QpFastWriter *, const unsigned char *, size_t i, size_t) { return i; }

// PutMixed goes on after an escape, PutAfterBreak after a line break of the input; each
// writes what it can and gives the place it stopped.
template <size_t (*Scan)(const unsigned char *, size_t, size_t),
          size_t (*PutMixed)(QpFastWriter *, const unsigned char *, size_t, size_t),
          size_t (*PutAfterBreak)(QpFastWriter *, const unsigned char *, size_t, size_t) = QpPutNothing>
void QpEncodeBytesWith(const unsigned char *in, int32_t count, int32_t lineLength, ByteBuffer *out) {
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    QpFastWriter f = {{out, static_cast<int64_t>(lineLength) - 1, 0}, nullptr};
    QpLock(&f);
    size_t i = 0;
    while (i < n && f.at != nullptr) {
        const size_t stop = n - i > kQpLongestStep ? i + kQpLongestStep : n;
        size_t j = Scan(in, i, stop);
        size_t next = QpPastByte(in, j, n);
        bool spaces = false;
        if (j == stop && stop < n) {
            // A run cut short ends after a byte that is no space or tab, which is never
            // held; a chunk of spaces and tabs alone goes on to the next other byte.
            while (j > i && (in[j - 1] == ' ' || in[j - 1] == '\t')) --j;
            next = j;
            if (j == i) {
                while (j < n && (in[j] == ' ' || in[j] == '\t')) ++j;
                next = QpPastByte(in, j, n);
                spaces = true;
            }
        }
        if (spaces || !QpReserve(&f, 4 * static_cast<int64_t>(next - i) + 8)) {
            // A step of spaces and tabs alone, or one whose room would pass the largest
            // block, goes through the plain form, and to the next byte that is not
            // written as it is: an append of the plain form never ends where a step was
            // cut short, so neither may one here.
            next = QpPastByte(in, Scan(in, i, n), n);
            QpUnlock(&f);
            QpEncodeRange(&f.line, in, static_cast<int32_t>(i), static_cast<int32_t>(next));
            QpLock(&f);
            i = next;
            continue;
        }
        const bool breakAt = j < n && (in[j] == kCR || in[j] == kLF);
        QpLineRun(&f, in + i, j - i, breakAt);
        if (j < next) {
            if (breakAt) {
                QpLineHardBreak(&f);
                next = PutAfterBreak(&f, in, next, n);
            } else {
                QpLineEscape(&f, in[j]);
                next = PutMixed(&f, in, next, n);
            }
        }
        i = next;
    }
    QpUnlock(&f);
    QpLineFinish(&f.line);
}

// ---- Decoding -------------------------------------------------------------------------
// Only both digits of an escape make a byte; -1 marks everything else.
constexpr HexValueTable kQpDigitValues = MakeHexValueTable(-1);

constexpr bool QpIsPlain(unsigned char c) { return c != '=' && c != kCR && c != kLF; }

// Copies bytes up to the next '=', CR or LF (or the end) and returns its position.
[[maybe_unused]] size_t QpCopyPlainByte(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
    unsigned char *to = *w;
    while (i < n && QpIsPlain(in[i])) *to++ = in[i++];
    *w = to;
    return i;
}

// The same a word at a time: words without one of them are stored whole; out never
// runs ahead of in, so a whole word always fits.
[[maybe_unused]] size_t QpCopyPlainWord(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
    // Text outside ASCII is escape after escape: no run to copy is the common case there.
    if (i < n && !QpIsPlain(in[i])) return i;
    unsigned char *to = *w;
    while (n - i >= kWordBytes) {
        const Word x = LoadBytes<Word>(in + i);
        if ((SomeZeroByte(x ^ RepeatByte<Word>('=')) | SomeZeroByte(x ^ RepeatByte<Word>(kCR)) |
             SomeZeroByte(x ^ RepeatByte<Word>(kLF))) != 0) {
            break;
        }
        StoreBytes(to, x);
        to += kWordBytes;
        i += kWordBytes;
    }
    *w = to;
    return QpCopyPlainByte(in, i, n, w);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
// The same sixteen bytes at a time; SSE2 is in every x86-64 processor.
[[maybe_unused]] size_t QpCopyPlainSse2(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
    if (i < n && !QpIsPlain(in[i])) return i;
    const __m128i equals = _mm_set1_epi8('='), cr = _mm_set1_epi8(kCR), lf = _mm_set1_epi8(kLF);
    unsigned char *to = *w;
    while (n - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
        if (mask != 0) {
            unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            *w = to + k;
            return i + k;
        }
        to += 16;
        i += 16;
    }
    *w = to;
    return QpCopyPlainWord(in, i, n, w);
}
RBSTRINGS_SSE2_END
#endif

// The byte at in[i] that is not copied as it is: a line break, or '=' and what it takes
// with it. Writes what it stands for at *w and gives the position after it; n where the
// input ends inside it, which ends decoding.
inline __attribute__((always_inline)) size_t QpDecodeSpecial(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
    auto partner = [&](unsigned char b) {
        unsigned char other = b == kCR ? kLF : kCR;
        if (i < n && in[i] == other) ++i;
    };
    unsigned char c = in[i++];
    if (c != '=') {
        partner(c);
        *(*w)++ = kLF;
        return i;
    }
    if (i == n) return n;
    unsigned char d1 = in[i++];
    if (d1 == kCR || d1 == kLF) {
        partner(d1);
    } else if (d1 == ' ' || d1 == '\t') {
        while (i < n && in[i] != kCR && in[i] != kLF) ++i;
        if (i == n) return n;
        partner(in[i++]);
    } else if (i < n) {
        unsigned char d2 = in[i++];
        int high = kQpDigitValues.value[d1];
        int low = kQpDigitValues.value[d2];
        if (high >= 0 && low >= 0) *(*w)++ = static_cast<unsigned char>(16 * high + low);
    }
    return i;
}

// Decodes in[i] to the end into w, the bytes before having given w - out; the length.
template <size_t (*CopyPlain)(const unsigned char *, size_t, size_t, unsigned char **)>
size_t QpDecodeFrom(const unsigned char *in, size_t i, size_t n, unsigned char *out, unsigned char *w) {
    while (i < n) {
        i = CopyPlain(in, i, n, &w);
        if (i == n) break;
        i = QpDecodeSpecial(in, i, n, &w);
    }
    return static_cast<size_t>(w - out);
}

}  // namespace
