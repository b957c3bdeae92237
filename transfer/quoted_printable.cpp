// Quoted-printable encoding and decoding, in the manner of RFC 2045. The encoder writes
// printable ASCII as it is and everything else as '=' and two upper-case hex digits,
// turns each input line break into CR LF, escapes a space or tab that would end a line,
// and cuts long lines with soft line breaks ("=" CR LF). The decoder undoes that and is
// lenient: a malformed escape is dropped, never reported.
#include <atomic>
#include <cstring>

#include "frame/buffers.h"
#include "frame/compact_lanes.h"
#include "frame/hex_digits.h"
#include "transfer/qp_codec.h"
#include "transfer/transfer.h"

#include "frame/word.h"
#include "frame/x86.h"

namespace {

constexpr int32_t kQpDefaultLineLength = 72;

// The encoder's line length outlives the call: a call that passes 2 or more sets it,
// and later calls that pass less (0, negative) go on using it, so that a caller can
// set a length once and then pass 0. It is one setting for the whole process; atomic so
// that a host calling from several threads races on no memory, though threads that pass
// different lengths still share it.
std::atomic<int32_t> QpLineLength{kQpDefaultLineLength};

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// Both directions write into a ByteBuffer tagged ASCII, first of the input's length plus
// 1024 bytes (the largest block past the host's lengths); an append that does not fit
// grows it to what it needs plus 1024 bytes, with no margin.
bool QpStart(ByteBuffer *buffer, int32_t n) {
    return ByteBufferInitWith(buffer, static_cast<int64_t>(n) + 1024, EncodingASCII, BlockGrowth{0, 1024});
}

void QpSoftBreak(ByteBuffer *buffer) { ByteBufferAppend(buffer, "=\r\n", 3); }
void QpHardBreak(ByteBuffer *buffer) { ByteBufferAppend(buffer, "\r\n", 2); }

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

struct QpWriter {
    ByteBuffer *out;
    int64_t limit;   // the line length less one: a group may not bring the column there
    int64_t column;  // characters on the current line, not counting a line break
};

// A soft line break goes before a group that would not fit, so an escape is never split;
// even at the start of a line, for line lengths too small to hold the group.
void QpWriteGroup(QpWriter *w, const unsigned char *group, int32_t k) {
    if (w->column + k >= w->limit) {
        QpSoftBreak(w->out);
        w->column = 0;
    }
    ByteBufferAppend(w->out, group, k);
    w->column += k;
}

void QpWriteLiteral(QpWriter *w, unsigned char c) { QpWriteGroup(w, &c, 1); }

// A run of literal bytes, as one group each would be written but appended a line's worth
// at a time: after the check before a group, that group always goes on the line, and the
// next ones while they leave the column below the limit.
void QpWriteLiterals(QpWriter *w, const unsigned char *run, int32_t m) {
    while (m > 0) {
        if (w->column + 1 >= w->limit) {
            QpSoftBreak(w->out);
            w->column = 0;
        }
        int64_t room = w->limit - 1 - w->column;
        int32_t take = room < 1 ? 1 : (room < m ? static_cast<int32_t>(room) : m);
        ByteBufferAppend(w->out, run, take);
        w->column += take;
        run += take;
        m -= take;
    }
}

void QpWriteEscape(QpWriter *w, unsigned char c) {
    const unsigned char group[3] = {'=', static_cast<unsigned char>(kHexDigits[c >> 4]),
                                    static_cast<unsigned char>(kHexDigits[c & 15])};
    QpWriteGroup(w, group, 3);
}

// Writes the run of literal bytes that starts at in[start]; the index past it.
int32_t QpWriteLiteralRun(QpWriter *w, const unsigned char *in, int32_t start, int32_t n) {
    int32_t end = start + 1;
    while (end < n && QpClassTable.of[in[end]] == QpLiteral) ++end;
    QpWriteLiterals(w, in + start, end - start);
    return end;
}

// The other byte of a CR LF or LF CR pair is taken with the first; CR CR and LF LF are
// two line breaks.
void QpTakePartner(const unsigned char *in, int32_t n, int32_t *i, unsigned char b) {
    unsigned char partner = b == kCR ? kLF : kCR;
    if (*i < n && in[*i] == partner) ++*i;
}

// The encoding of in[i] up to end, from a place where no space or tab is held, through
// the buffer's appends; a space or tab still held at end goes out as a literal, as at
// the end of the input. Gives the column.
int64_t QpEncodeRange(QpWriter *w, const unsigned char *in, int32_t i, int32_t end) {
    int held = -1;  // a space or tab not yet written
    while (i < end && w->out->block != nullptr) {
        unsigned char c = in[i++];
        switch (QpClassTable.of[c]) {
            case QpLiteral:
                // A held space or tab is the byte just before c, and goes out as a literal
                // like the run's: it starts the run, so that both take one append.
                i = QpWriteLiteralRun(w, in, held >= 0 ? i - 2 : i - 1, end);
                held = -1;
                break;
            case QpEscape:
                if (held >= 0) QpWriteLiteral(w, static_cast<unsigned char>(held));
                held = -1;
                QpWriteEscape(w, c);
                break;
            case QpWhitespace:
                if (held >= 0) QpWriteLiteral(w, static_cast<unsigned char>(held));
                held = c;
                break;
            case QpLineBreak:
                QpTakePartner(in, end, &i, c);
                if (held >= 0) QpWriteEscape(w, static_cast<unsigned char>(held));
                held = -1;
                QpHardBreak(w->out);
                w->column = 0;
                break;
        }
    }
    if (held >= 0) QpWriteLiteral(w, static_cast<unsigned char>(held));
    return w->column;
}

}  // namespace

void QpEncodeBytesPlain(const unsigned char *in, int32_t n, int32_t lineLength, ByteBuffer *out) {
    QpWriter w = {out, static_cast<int64_t>(lineLength) - 1, 0};
    QpEncodeRange(&w, in, 0, n);
    if (w.column > 0) QpSoftBreak(out);
}

namespace {

// ---- The fast form ----------------------------------------------------------------------
// A space or tab is written as a literal unless a line break follows it, so the bytes
// that go out as they are, bar that one case, are the literals, the space and the tab.
// Scans give the first other byte from i on, or n.
inline bool QpPlain(unsigned char c) { return QpClassTable.of[c] == QpLiteral || c == ' ' || c == '\t'; }

size_t QpScanPlain(const unsigned char *in, size_t i, size_t n) {
    while (i < n && QpPlain(in[i])) ++i;
    return i;
}

// Not zero when some byte of the word is not plain: the high bit of each byte that is
// 0x80 or above, below 0x20 but the tab, 0x7F or '=' (each test exact per byte, so the
// same in either byte order).
inline Word QpWordNotPlain(Word w) {
    return HighBytes(w) | (ControlBytes(w) & ~EqualBytes(w, '\t')) | EqualBytes(w, 0x7F) | EqualBytes(w, '=');
}

size_t QpScanWord(const unsigned char *in, size_t i, size_t n) {
    while (i + kWordBytes <= n && QpWordNotPlain(LoadBytes<Word>(in + i)) == 0) i += kWordBytes;
    return QpScanPlain(in, i, n);
}

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
size_t QpScanSse2(const unsigned char *in, size_t i, size_t n) {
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

inline void QpPutGroup(QpFastWriter *f, const unsigned char *group, int32_t k) {
    if (f->line.column + k >= f->line.limit) {
        QpPut(f, "=\r\n", 3);
        f->line.column = 0;
    }
    QpPut(f, group, static_cast<size_t>(k));
    f->line.column += k;
}

// QpWriteLiterals, straight into the block.
inline void QpPutLiterals(QpFastWriter *f, const unsigned char *run, size_t m) {
    QpWriter &w = f->line;
    while (m > 0) {
        if (w.column + 1 >= w.limit) {
            QpPut(f, "=\r\n", 3);
            w.column = 0;
        }
        const int64_t room = w.limit - 1 - w.column;
        const size_t take = room < 1 ? 1 : static_cast<uint64_t>(room) < m ? static_cast<size_t>(room) : m;
        QpPut(f, run, take);
        w.column += static_cast<int64_t>(take);
        run += take;
        m -= take;
    }
}

inline void QpPutEscape(QpFastWriter *f, unsigned char c) {
    const unsigned char group[3] = {'=', static_cast<unsigned char>(kHexDigits[c >> 4]),
                                    static_cast<unsigned char>(kHexDigits[c & 15])};
    QpPutGroup(f, group, 3);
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
size_t QpPutMixed(QpFastWriter *f, const unsigned char *in, size_t i, size_t n) {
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
            const int64_t soft = -static_cast<int64_t>(column + k >= limit);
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

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
// For each four bytes' escape mask, the shuffle that writes their groups one after
// another from the four bytes laid out as (byte, '=', high digit, low digit): the byte
// alone, or the three after it. Padded with sixteen zeroing entries, so that the shuffle
// for what follows the first k output bytes is the one that starts k further on.
struct QpExpandTable {
    unsigned char control[16][32];
};

constexpr QpExpandTable MakeQpExpandTable() {
    QpExpandTable t{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        unsigned k = 0;
        for (unsigned b = 0; b < 4; ++b) {
            if ((mask >> b & 1) != 0) {
                for (unsigned d = 1; d <= 3; ++d) t.control[mask][k++] = static_cast<unsigned char>(4 * b + d);
            } else {
                t.control[mask][k++] = static_cast<unsigned char>(4 * b);
            }
        }
        while (k < 32) t.control[mask][k++] = 0x80;
    }
    return t;
}

constexpr QpExpandTable kQpExpand = MakeQpExpandTable();

// Writes the groups of four bytes (first to first + 3 of the window) where they go
// after the window's start w: their ends come from ends, and a soft line break before the
// group soft moves those from it on by three. The quarter that holds it is written in two
// parts with the break between, the others in one, the second part empty.
RBSTRINGS_TARGET_AVX2 inline void QpPutQuarter(unsigned char *w, __m128i withEquals, __m128i hex, bool upper,
                                               unsigned mask, unsigned first, unsigned soft, const unsigned char *ends) {
    const __m128i quad = upper ? _mm_unpackhi_epi16(withEquals, hex) : _mm_unpacklo_epi16(withEquals, hex);
    // Masks rather than branches: where the break falls follows no pattern.
    const unsigned holds = 0u - static_cast<unsigned>(soft - first < 4);
    const unsigned after = 0u - static_cast<unsigned>(soft < first);
    unsigned char *at = w + ends[first] + (after & 3);
    const unsigned cut = ends[first + 4 - ((first + 4 - soft) & holds)] - ends[first];
    const unsigned char *control = kQpExpand.control[mask];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at),
                     _mm_shuffle_epi8(quad, _mm_loadu_si128(reinterpret_cast<const __m128i *>(control))));
    memcpy(at + cut, "=\r\n", 4);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at + cut + (holds & 3)),
                     _mm_shuffle_epi8(quad, _mm_loadu_si128(reinterpret_cast<const __m128i *>(control + cut))));
}

// One window of QpPutMixedAvx2: the groups of up to avail bytes at at, of which 17 can
// be read, written at w; the bytes it took, none where the caller is to go on, and
// whether the next window may follow.
RBSTRINGS_TARGET_AVX2 inline __attribute__((always_inline)) size_t QpWindowAvx2(const unsigned char *at, unsigned avail,
                                                                            int64_t limit, unsigned char *&w,
                                                                            int64_t &column, bool &more) {
    const __m128i digits =
        _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
    const __m128i isBreak =
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(kCR)), _mm_cmpeq_epi8(x, _mm_set1_epi8(kLF)));
    const __m128i isBreak1 =
        _mm_or_si128(_mm_cmpeq_epi8(x1, _mm_set1_epi8(kCR)), _mm_cmpeq_epi8(x1, _mm_set1_epi8(kLF)));
    const __m128i isTab = _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'));
    const __m128i isBlank = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), isTab);
    const unsigned special =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isBreak, _mm_and_si128(isBlank, isBreak1))));
    // The bytes up to a line break, or a space or tab before one, are the window's.
    const unsigned count = static_cast<unsigned>(__builtin_ctz(special | 1u << avail));
    // From 0x20 to 0x7E, one more is above 0x20 as a signed byte; 0x7F and up are not.
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(x, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
    const __m128i plain = _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('=')), printable), isTab);
    const unsigned within = (1u << count) - 1;
    const unsigned escapes = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFF;
    // A line break of the input is written here too, so that a line of text outside
    // ASCII does not go back to the caller's step at its end.
    const bool hardBreak = count < avail && (at[count] == kCR || at[count] == kLF);
    // Plain text is better copied whole by the caller.
    if ((escapes & within) == 0 && !hardBreak) {
        more = false;
        return 0;
    }
    // Widths 1 or 3, and their running sums: ends[j + 1] is where group j ends.
    __m128i sum = _mm_add_epi8(_mm_set1_epi8(1), _mm_andnot_si128(plain, _mm_set1_epi8(2)));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 1));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
    sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
    alignas(16) unsigned char ends[32];
    ends[0] = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(ends + 1), sum);
    // The first group that reaches the limit has a soft line break before it.
    // No window reaches 49 columns, so a room of more is as good as 49.
    const int64_t room = limit - column < 49 ? limit - column : 49;
    const __m128i reaches = _mm_cmpgt_epi8(sum, _mm_set1_epi8(static_cast<char>(room - 1)));
    const unsigned reach = static_cast<unsigned>(_mm_movemask_epi8(reaches)) & within;
    const unsigned soft = static_cast<unsigned>(__builtin_ctz(reach | 0x10000));
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(15)));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(x, _mm_set1_epi8(15)));
    const __m128i withEquals0 = _mm_unpacklo_epi8(x, _mm_set1_epi8('='));
    const __m128i withEquals1 = _mm_unpackhi_epi8(x, _mm_set1_epi8('='));
    const __m128i hex0 = _mm_unpacklo_epi8(high, low), hex1 = _mm_unpackhi_epi8(high, low);
    QpPutQuarter(w, withEquals0, hex0, false, escapes & 15, 0, soft, ends);
    QpPutQuarter(w, withEquals0, hex0, true, escapes >> 4 & 15, 4, soft, ends);
    QpPutQuarter(w, withEquals1, hex1, false, escapes >> 8 & 15, 8, soft, ends);
    QpPutQuarter(w, withEquals1, hex1, true, escapes >> 12 & 15, 12, soft, ends);
    const bool broken = soft < count;
    w += ends[count] + (broken ? 3 : 0);
    column = (broken ? 0 : column) + ends[count] - (broken ? ends[soft] : 0);
    more = count == 16 || hardBreak;
    if (!hardBreak) return count;
    // The window stopped at a line break; its other half is taken with it.
    memcpy(w, "\r\n", 2);
    w += 2;
    column = 0;
    const unsigned char partner = at[count] == kCR ? kLF : kCR;
    return count + (at[count + 1] == partner ? 2 : 1);
}

// QpPutMixed sixteen bytes at a time: each byte's group and where it goes follow from a
// running sum of the widths, and a soft line break goes before the first group that
// reaches the limit. With a limit above 48 (the widest window) there is at most one in a
// window; shorter lines go a byte at a time.
RBSTRINGS_TARGET_AVX2 size_t QpPutMixedAvx2(QpFastWriter *f, const unsigned char *in, size_t i, size_t n) {
    ByteBuffer *out = f->line.out;
    const int64_t limit = f->line.limit;
    if (limit <= 48) return QpPutMixed(f, in, i, n);
    int64_t column = f->line.column;
    unsigned char *w = f->at + out->used;
    bool more = true;
    size_t taken = 1;
    // A window writes 48 bytes and a soft line break at most, its stores reach 16 past.
    while (more && n - i >= 17 && (w - f->at) + 80 <= out->capacity) {
        taken = QpWindowAvx2(in + i, 16, limit, w, column, more);
        i += taken;
    }
    // The last bytes are read from a copy with zeros after them: a zero is no line break,
    // so a space or tab that ends the input stays a literal, as there.
    alignas(16) unsigned char last[32];
    while (more && i < n && n - i < 17 && (w - f->at) + 80 <= out->capacity) {
        memset(last, 0, sizeof last);
        memcpy(last, in + i, n - i);
        taken = QpWindowAvx2(last, static_cast<unsigned>(n - i < 16 ? n - i : 16), limit, w, column, more);
        i += taken;
    }
    out->used = static_cast<int32_t>(w - f->at);
    f->line.column = column;
    return taken == 0 ? i : QpPutMixed(f, in, i, n);
}
RBSTRINGS_SSE2_END
#endif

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

template <size_t (*Scan)(const unsigned char *, size_t, size_t),
          size_t (*PutMixed)(QpFastWriter *, const unsigned char *, size_t, size_t)>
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
        // A space or tab before a line break is escaped; every other one is a literal.
        size_t e = j;
        const bool breakAt = j < n && (in[j] == kCR || in[j] == kLF);
        if (breakAt && e > i && (in[e - 1] == ' ' || in[e - 1] == '\t')) --e;
        QpPutLiterals(&f, in + i, e - i);
        if (e < j) QpPutEscape(&f, in[e]);
        if (j < next) {
            if (breakAt) {
                QpPut(&f, "\r\n", 2);
                f.line.column = 0;
            } else {
                QpPutEscape(&f, in[j]);
                next = PutMixed(&f, in, next, n);
            }
        }
        i = next;
    }
    QpUnlock(&f);
    if (f.line.column > 0) QpSoftBreak(out);
}

}  // namespace

const QpEncodeBytesForm kQpEncodePlain = QpEncodeBytesPlain;
const QpEncodeBytesForm kQpEncodeWord = QpEncodeBytesWith<QpScanWord, QpPutMixed>;
#if defined(RBSTRINGS_X86)
const QpEncodeBytesForm kQpEncodeSse2 = QpEncodeBytesWith<QpScanSse2, QpPutMixed>;
const QpEncodeBytesForm kQpEncodeAvx2 = QpEncodeBytesWith<QpScanSse2, QpPutMixedAvx2>;
#endif

const QpEncodeBytesForm &QpEncodeBytesFor(Isa isa) { return *KernelsFor(isa).encodeQp; }

namespace {

// Output that does not end with a line break of the input ends with a soft one.
HostString QpEncode(HostString s, int32_t lineLength) {
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    ByteBuffer out;
    if (!QpStart(&out, n)) return nullptr;
    (*Kernels().encodeQp)(HostStringData(s), n, lineLength, &out);
    return ByteBufferFinish(&out);
}

// ---- Decoding -------------------------------------------------------------------------
// Only both digits of an escape make a byte; -1 marks everything else.
constexpr HexValueTable kQpDigitValues = MakeHexValueTable(-1);

}  // namespace

namespace {

constexpr bool QpIsPlain(unsigned char c) { return c != '=' && c != kCR && c != kLF; }

// Copies bytes up to the next '=', CR or LF (or the end) and returns its position.
size_t QpCopyPlainByte(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
    unsigned char *to = *w;
    while (i < n && QpIsPlain(in[i])) *to++ = in[i++];
    *w = to;
    return i;
}

// The same a word at a time: words without one of them are stored whole; out never
// runs ahead of in, so a whole word always fits.
size_t QpCopyPlainWord(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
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
size_t QpCopyPlainSse2(const unsigned char *in, size_t i, size_t n, unsigned char **w) {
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

size_t QpDecodeBytesPlain(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainByte>(in, 0, n, out, out);
}

size_t QpDecodeBytesWord(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainWord>(in, 0, n, out, out);
}

#if defined(RBSTRINGS_X86)
size_t QpDecodeBytesSse2(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainSse2>(in, 0, n, out, out);
}
#endif

#if defined(RBSTRINGS_X86)
RBSTRINGS_SSE2_BEGIN
namespace {

RBSTRINGS_TARGET_AVX2 inline uint64_t QpMask(__m256i v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

RBSTRINGS_TARGET_AVX2 inline __m256i QpIsBreak(__m256i v) {
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCR)), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kLF)));
}

// Stores the bytes of the eight in half that keep marks, in order, at w; past them.
RBSTRINGS_TARGET_AVX2 inline unsigned char *QpKeep(__m128i half, unsigned keep, unsigned char *w) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(w),
                     _mm_shuffle_epi8(half, Load64(&kCompactLanes.shuffle[keep])));
    return w + kCompactLanes.count[keep];
}

}  // namespace

RBSTRINGS_TARGET_AVX2 size_t QpDecodeBytesAvx2(const unsigned char *in, size_t n, unsigned char *out) {
    unsigned char *w = out;
    size_t i = 0;
    // Text in ASCII has an escape or a line break now and then: a window of 32 bytes with
    // one '=' at most is copied up to its first '=' or line break, which is decoded on its
    // own. Text outside ASCII is escape after escape, and a denser window decodes whole:
    // taking each '=' and each line break as the start of what it stands for, the bytes
    // they take with them follow from the two bytes after each; those are dropped, an
    // escape's '=' becomes its byte and a line break an LF, and what is kept is gathered
    // with shuffles. Where that reading does not hold, a start taken by another ('==41',
    // three line-break bytes alternating) or '=' before a space or tab (which drops bytes
    // up to the next line break), the window goes a byte at a time. What the last two
    // places take lies in the next window, which skips it. 34 bytes must remain, so that
    // the two bytes after each lie in the input.
    unsigned skip = 0;
    while (n - i >= 34) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 1));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 2));
        const __m256i isEquals = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('='));
        const __m256i isBreak = QpIsBreak(v);
        const uint64_t equalsHere = QpMask(isEquals);
        if (((equalsHere & (equalsHere - 1)) | skip) == 0) {
            const uint64_t specials = equalsHere | QpMask(isBreak);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(w), v);
            if (specials == 0) {
                w += 32;
                i += 32;
                continue;
            }
            const unsigned k = LowestBit64(specials);
            w += k;
            i = QpDecodeSpecial(in, i + k, n, &w);
            continue;
        }
        const __m256i isBreak1 = QpIsBreak(v1), isBreak2 = QpIsBreak(v2);
        const __m256i isBlank1 =
            _mm256_or_si256(_mm256_cmpeq_epi8(v1, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(v1, _mm256_set1_epi8('\t')));
        // Two line-break bytes in a row that differ are CR LF or LF CR: one line break.
        const __m256i pair01 = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, v1), _mm256_and_si256(isBreak, isBreak1));
        const __m256i pair12 = _mm256_andnot_si256(_mm256_cmpeq_epi8(v1, v2), _mm256_and_si256(isBreak1, isBreak2));
        __m256i hex1, hex2;
        const __m256i high = HexDigitValues(v1, &hex1), low = HexDigitValues(v2, &hex2);
        const uint64_t skipped = (uint64_t{1} << skip) - 1;
        const uint64_t equals = equalsHere & ~skipped;
        const uint64_t soft = equals & QpMask(isBreak1);
        const uint64_t escapes = equals & ~soft;
        // An escape takes two bytes; a soft break one, or two with the partner of the first.
        const uint64_t takenByEquals = equals << 1 | (escapes | (soft & QpMask(pair12))) << 2;
        const uint64_t breaks = QpMask(isBreak) & ~takenByEquals & ~skipped;
        const uint64_t paired = breaks & QpMask(pair01);
        if (((equals & QpMask(isBlank1)) | (equals & takenByEquals) | (paired & paired << 1)) != 0) {
            size_t p = i + skip;
            const size_t end = i + 32;
            while (p < end) {
                if (QpIsPlain(in[p])) {
                    *w++ = in[p++];
                } else {
                    p = QpDecodeSpecial(in, p, n, &w);
                }
            }
            i = p;
            skip = 0;
            continue;
        }
        const uint64_t taken = takenByEquals | paired << 1 | skipped;
        const uint64_t valid = escapes & QpMask(_mm256_and_si256(hex1, hex2));
        const uint64_t keep = ~(taken | (equals & ~valid));
        // Digit values are at most 15 where they count; masked, the shift moves no bit
        // across a byte.
        const __m256i fifteen = _mm256_set1_epi8(15);
        const __m256i escaped =
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(high, fifteen), 4), _mm256_and_si256(low, fifteen));
        const __m256i lines = _mm256_blendv_epi8(v, _mm256_set1_epi8(kLF), isBreak);
        const __m256i decoded = _mm256_blendv_epi8(lines, escaped, isEquals);
        const __m128i first = _mm256_castsi256_si128(decoded), second = _mm256_extracti128_si256(decoded, 1);
        w = QpKeep(first, keep & 0xFF, w);
        w = QpKeep(_mm_srli_si128(first, 8), keep >> 8 & 0xFF, w);
        w = QpKeep(second, keep >> 16 & 0xFF, w);
        w = QpKeep(_mm_srli_si128(second, 8), keep >> 24 & 0xFF, w);
        skip = static_cast<unsigned>((taken >> 32 & 1) + (taken >> 33 & 1));
        i += 32;
    }
    return QpDecodeFrom<QpCopyPlainSse2>(in, i + skip, n, out, w);
}

RBSTRINGS_SSE2_END
#endif

const QpDecodeBytesForm kQpDecodePlain = QpDecodeBytesPlain;
const QpDecodeBytesForm kQpDecodeWord = QpDecodeBytesWord;
#if defined(RBSTRINGS_X86)
const QpDecodeBytesForm kQpDecodeSse2 = QpDecodeBytesSse2;
const QpDecodeBytesForm kQpDecodeAvx2 = QpDecodeBytesAvx2;
#endif

QpDecodeBytesForm QpDecodeBytesFor(Isa isa) { return *KernelsFor(isa).decodeQp; }

size_t QpDecodeBytes(const unsigned char *in, size_t n, unsigned char *out) { return (*Kernels().decodeQp)(in, n, out); }


namespace {

// Each input byte gives at most one output byte, so the first block always suffices and
// is written in place, locked once. What is dropped: an escape whose digits are not both
// hex (its bytes stay consumed, a CR or LF as the second digit included), an escape cut
// off by the end, and whatever lies between "=" with whitespace after it and the next
// line break.
HostString QpDecode(HostString s) {
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    ByteBuffer out;
    if (!QpStart(&out, n)) return nullptr;
    HLock(out.block);
    size_t written = QpDecodeBytes(HostStringData(s), static_cast<size_t>(n), reinterpret_cast<unsigned char *>(*out.block));
    HUnlock(out.block);
    out.used = static_cast<int32_t>(written);
    return ByteBufferFinish(&out);
}

}  // namespace

// The line length is applied before s is looked at, so a nil s still changes it.
extern "C" HostString EncodingToQuotedPrintable2QLX(HostString s, int32_t LineLen) {
    int32_t length = LineLen;
    if (length >= 2) {
        QpLineLength.store(length, std::memory_order_relaxed);
    } else {
        length = QpLineLength.load(std::memory_order_relaxed);
    }
    if (s == nullptr) return nullptr;
    return QpEncode(s, length);
}

// Puts the setting back to the default length.
extern "C" HostString EncodingToQuotedPrintable1QLX(HostString s) {
    return EncodingToQuotedPrintable2QLX(s, kQpDefaultLineLength);
}

extern "C" HostString DecodingFromQuotedPrintableQLX(HostString s) {
    if (s == nullptr) return nullptr;
    return QpDecode(s);
}
