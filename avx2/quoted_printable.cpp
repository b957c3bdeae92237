// The quoted-printable forms with AVX2: the encoder lays out the groups of 32 bytes at a
// time with shuffles and places the soft line breaks after by arithmetic; the decoder
// decodes windows dense with escapes whole. Both start on the SSE2 scans and copies.
#include "frame/compact_lanes.h"
#include "transfer/qp_forms.h"

#if defined(RBSTRINGS_X86)

RBSTRINGS_SSE2_BEGIN
namespace {

// For each four bytes' escape mask, the shuffle that writes their groups one after
// another from the four bytes laid out as (byte, '=', high digit, low digit): the byte
// alone, or the three after it; and how many bytes that writes.
struct QpExpandTable {
    unsigned char control[16][16];
    unsigned char width[16];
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
        t.width[mask] = static_cast<unsigned char>(k);
        while (k < 16) t.control[mask][k++] = 0x80;
    }
    return t;
}

constexpr QpExpandTable kQpExpand = MakeQpExpandTable();

RBSTRINGS_TARGET_AVX2 inline unsigned char *QpExpandQuarter(unsigned char *t, __m128i quad, unsigned mask) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t),
                     _mm_shuffle_epi8(quad, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kQpExpand.control[mask]))));
    return t + kQpExpand.width[mask];
}

// Why a window stopped: it took all its bytes, it stopped before a line break of the
// input, or before anything else the caller must see (a space or tab before a line
// break, the end of what may be read).
enum class QpStop { Full, Break, Other };

// The groups of up to avail bytes of x (32 at most), x1 holding the same bytes from the
// second on, written one after another at t with no line breaks; the stores reach 16 past
// them. Gives the bytes it took in count and the bytes it wrote. The tests and the digits
// go 32 bytes at once, the groups a quarter at a time.
RBSTRINGS_TARGET_AVX2 inline __attribute__((always_inline)) unsigned QpExpandAvx2(__m256i x, __m256i x1, unsigned avail,
                                                                              unsigned char *t, unsigned &count,
                                                                              QpStop &stop) {
    const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                                            '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i isBreak =
        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(kCR)), _mm256_cmpeq_epi8(x, _mm256_set1_epi8(kLF)));
    const __m256i isBreak1 =
        _mm256_or_si256(_mm256_cmpeq_epi8(x1, _mm256_set1_epi8(kCR)), _mm256_cmpeq_epi8(x1, _mm256_set1_epi8(kLF)));
    const __m256i isTab = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t'));
    const __m256i isBlank = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')), isTab);
    const uint32_t breaks = static_cast<uint32_t>(_mm256_movemask_epi8(isBreak));
    const uint32_t special = breaks | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(isBlank, isBreak1)));
    // The bytes up to a line break, or a space or tab before one, are the window's; the
    // zeros after a copy's bytes are neither.
    count = special != 0 ? static_cast<unsigned>(__builtin_ctz(special)) : avail;
    // From 0x20 to 0x7E, one more is above 0x20 as a signed byte; 0x7F and up are not.
    const __m256i printable = _mm256_cmpgt_epi8(_mm256_add_epi8(x, _mm256_set1_epi8(1)), _mm256_set1_epi8(0x20));
    const __m256i plain =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('=')), printable), isTab);
    const uint32_t within = count == 32 ? ~uint32_t{0} : (uint32_t{1} << count) - 1;
    const uint32_t escapes = ~static_cast<uint32_t>(_mm256_movemask_epi8(plain)) & within;
    const bool hardBreak = count < avail && (breaks >> count & 1) != 0;
    stop = count == 32 ? QpStop::Full : hardBreak ? QpStop::Break : QpStop::Other;
    if (escapes == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(t), x);
        return count;
    }
    const __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(15)));
    const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(x, _mm256_set1_epi8(15)));
    // Within each half: bytes 0-7 and 8-15 with '=' and with their digits.
    const __m256i withEquals0 = _mm256_unpacklo_epi8(x, _mm256_set1_epi8('='));
    const __m256i withEquals1 = _mm256_unpackhi_epi8(x, _mm256_set1_epi8('='));
    const __m256i hex0 = _mm256_unpacklo_epi8(high, low), hex1 = _mm256_unpackhi_epi8(high, low);
    const __m256i q0 = _mm256_unpacklo_epi16(withEquals0, hex0), q1 = _mm256_unpackhi_epi16(withEquals0, hex0);
    const __m256i q2 = _mm256_unpacklo_epi16(withEquals1, hex1), q3 = _mm256_unpackhi_epi16(withEquals1, hex1);
    unsigned char *to = QpExpandQuarter(t, _mm256_castsi256_si128(q0), escapes & 15);
    to = QpExpandQuarter(to, _mm256_castsi256_si128(q1), escapes >> 4 & 15);
    to = QpExpandQuarter(to, _mm256_castsi256_si128(q2), escapes >> 8 & 15);
    to = QpExpandQuarter(to, _mm256_castsi256_si128(q3), escapes >> 12 & 15);
    to = QpExpandQuarter(to, _mm256_extracti128_si256(q0, 1), escapes >> 16 & 15);
    to = QpExpandQuarter(to, _mm256_extracti128_si256(q1, 1), escapes >> 20 & 15);
    to = QpExpandQuarter(to, _mm256_extracti128_si256(q2, 1), escapes >> 24 & 15);
    QpExpandQuarter(to, _mm256_extracti128_si256(q3, 1), escapes >> 28);
    return count + 2 * static_cast<unsigned>(__builtin_popcount(escapes));
}

// The shuffle controls that move the last k of sixteen bytes to the front, zeros after:
// from kQpSlide + 16 - k.
constexpr struct {
    unsigned char at[32];
} kQpSlide = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
               0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}};

RBSTRINGS_TARGET_AVX2 inline __m128i QpLastOf16(__m128i tail, unsigned k) {
    return _mm_shuffle_epi8(tail, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kQpSlide.at + 16 - k)));
}

// The last k bytes of at least sixteen that end at end (k from 1 to 32), with zeros after
// them, from the second byte on in x1. Built in registers from loads within the input: a
// copy to the stack and vector loads of it waited for the copy's stores to retire.
RBSTRINGS_TARGET_AVX2 inline void QpLoadLast(const unsigned char *end, unsigned k, __m256i &x, __m256i &x1) {
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
    if (k <= 16) {
        x = _mm256_zextsi128_si256(QpLastOf16(tail, k));
        x1 = _mm256_zextsi128_si256(QpLastOf16(tail, k - 1));
        return;
    }
    const unsigned char *at = end - k;
    x = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), QpLastOf16(tail, k - 16));
    x1 = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1)), QpLastOf16(tail, k - 17));
}

// For an input of n bytes, 8 to 15, read as its first eight and its last eight: the
// shuffle that puts its bytes in order, zeros after.
struct QpJoinTable {
    unsigned char control[16][16];
};

constexpr QpJoinTable MakeQpJoinTable() {
    QpJoinTable t{};
    for (unsigned n = 8; n < 16; ++n) {
        for (unsigned m = 0; m < 16; ++m) {
            t.control[n][m] = static_cast<unsigned char>(m < 8 ? m : m < n ? m + 16 - n : 0x80);
        }
    }
    return t;
}

constexpr QpJoinTable kQpJoin = MakeQpJoinTable();

// in[i] to the end of an input of 8 to 15 bytes, with zeros after, and from in[i + 1] on
// in x1; as QpLoadLast.
RBSTRINGS_TARGET_AVX2 inline void QpLoadShort(const unsigned char *in, size_t i, size_t n, __m256i &x, __m256i &x1) {
    const __m128i ends = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + n - 8)));
    const __m128i whole =
        _mm_shuffle_epi8(ends, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kQpJoin.control[n])));
    x = _mm256_zextsi128_si256(_mm_shuffle_epi8(whole, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kQpSlide.at + i))));
    x1 = _mm256_zextsi128_si256(
        _mm_shuffle_epi8(whole, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kQpSlide.at + i + 1))));
}

// Copies k bytes 32 at a time: both sides have room for 31 more.
RBSTRINGS_TARGET_AVX2 inline void QpCopyOver(unsigned char *to, const unsigned char *from, size_t k) {
    for (size_t c = 0; c < k; c += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + c),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + c)));
    }
}

// Writes the groups of s[0] to s[k - 1] at w, soft line breaks where the line builder's
// rule puts them: a line holds groups while they leave the column at most lineRoom (its
// room when empty), so a break goes before the byte at lineRoom less the column, or one or
// two before it where an escape's '=' lies there; its digits never are '='. The column is
// at most lineRoom (3 or more), and the two bytes before s may be read and are not '='.
// Where the room is less than two, the bytes looked at before the line's first group end a
// group, so neither is '=' either.
RBSTRINGS_TARGET_AVX2 inline __attribute__((always_inline)) unsigned char *QpCutLines(unsigned char *w, const unsigned char *s,
                                                                                  size_t k, size_t lineRoom, size_t &column) {
    size_t room = lineRoom - column;
    size_t at = 0;
    while (k - at > room) {
        const unsigned char *end = s + at + room;
        const size_t cut = at + room - (end[-1] == '=' ? 1 : end[-2] == '=' ? 2 : 0);
        QpCopyOver(w, s + at, cut - at);
        w += cut - at;
        memcpy(w, "=\r\n", 4);
        w += 3;
        at = cut;
        room = lineRoom;
    }
    QpCopyOver(w, s + at, k - at);
    column = lineRoom - room + (k - at);
    return w + (k - at);
}

// QpPutMixed 32 bytes at a time, the last ones 16 at a time: the groups of a run of
// windows are laid out one after another without line breaks, each window's by shuffles
// from its escape mask (a window of plain bytes as it is), and the soft line breaks are
// then placed by arithmetic on where the lines end. Laying out first and copying after
// keeps the copies' loads clear of the shuffles' stores, which they would otherwise wait
// for. It goes on through plain text and line breaks of the input, and stops before a
// space or tab before a line break. Lines shorter than 48 characters go a byte at a time.
RBSTRINGS_TARGET_AVX2 size_t QpPutMixedAvx2(QpFastWriter *f, const unsigned char *in, size_t i, size_t n) {
    ByteBuffer *out = f->line.out;
    const int64_t limit = f->line.limit;
    if (limit <= 48) return QpPutMixed(f, in, i, n);
    const size_t lineRoom = static_cast<size_t>(QpLineRoom(limit, 0));
    size_t column = static_cast<size_t>(f->line.column);
    unsigned char *w = f->at + out->used;
    // The groups of a run of windows, 256 input bytes at most, write three bytes each at
    // most and a soft line break every 46 of them, besides one at once; a line break
    // after, and copies that reach 31 past the end.
    constexpr size_t kMostGroups = 3 * 256;
    constexpr int64_t kMostOut = kMostGroups + 3 * (kMostGroups / 46 + 2) + 2 + 32;
    // Two bytes before the groups that are never '=', the groups, and the stores' reach.
    alignas(32) unsigned char groups[2 + kMostGroups + 112];
    groups[0] = groups[1] = 0;
    unsigned char *const first = groups + 2;
    alignas(32) unsigned char last[64];
    alignas(32) unsigned char last1[32];
    QpStop stop = QpStop::Full;
    while (stop == QpStop::Full && i < n) {
        // Room in chunks of their own; where the block cannot grow, what is left goes as
        // the plain form's appends would write it.
        if ((w - f->at) + kMostOut > out->capacity) {
            out->used = static_cast<int32_t>(w - f->at);
            if (!QpReserve(f, kMostOut)) break;
            w = f->at + out->used;
        }
        unsigned char *t = first;
        do {
            unsigned count;
            const unsigned char *at = in + i, *at1 = in + i + 1;
            unsigned avail = 32;
            if (n - i < 33) {
                // The last bytes are read with zeros after them: a zero is no line break,
                // so a space or tab that ends the input stays a literal. They are built in
                // registers from loads within the input and stored whole, so that the loads
                // below take them from the stores; a copy byte by byte made them wait.
                avail = static_cast<unsigned>(n - i);
                if (n >= 8) {
                    __m256i x, x1;
                    if (n >= 16) {
                        QpLoadLast(in + n, avail, x, x1);
                    } else {
                        QpLoadShort(in, i, n, x, x1);
                    }
                    _mm256_store_si256(reinterpret_cast<__m256i *>(last), x);
                    _mm256_store_si256(reinterpret_cast<__m256i *>(last1), x1);
                    at1 = last1;
                } else {
                    memset(last, 0, sizeof last);
                    memcpy(last, in + i, n - i);
                    at1 = last + 1;
                }
                at = last;
            }
            t += QpExpandAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at1)), avail, t, count, stop);
            i += count;
        } while (stop == QpStop::Full && t - first <= static_cast<ptrdiff_t>(kMostGroups - 96) && i < n);
        w = QpCutLines(w, first, static_cast<size_t>(t - first), lineRoom, column);
        if (stop == QpStop::Break) {
            memcpy(w, "\r\n", 2);
            w += 2;
            column = 0;
            const unsigned char partner = in[i] == kCR ? kLF : kCR;
            i += i + 1 < n && in[i + 1] == partner ? 2 : 1;
            stop = QpStop::Full;
        }
    }
    out->used = static_cast<int32_t>(w - f->at);
    f->line.column = static_cast<int64_t>(column);
    return stop == QpStop::Other ? i : QpPutMixed(f, in, i, n);
}

}  // namespace
RBSTRINGS_SSE2_END

// Plain text goes through the windows too once they run, after an escape or a line break:
// English text of 16 MiB took 2.9 ms there against 4.4 through the scan and the step's
// copies on x86-64, 3.8 against 12 on 32-bit x86.
const QpEncodeBytesForm kQpEncodeAvx2 = QpEncodeBytesWith<QpScanSse2, QpPutMixedAvx2, QpPutMixedAvx2>;

RBSTRINGS_SSE2_BEGIN
namespace {

// A window's lane masks, with room on x86-64 for what its last places take in the next
// window (bits 32 and 33). On 32-bit x86 a 64-bit mask takes two registers for every
// operation, and the masks are 32 bits there, what goes into the next window counted apart:
// 7.1 against 12.1 ms for 16 MiB of text outside ASCII; on x86-64 the wider mask was the
// faster (6.2 against 6.4 ms).
#if UINTPTR_MAX > 0xFFFFFFFFu
using QpLanes = uint64_t;
#else
using QpLanes = uint32_t;
#endif

RBSTRINGS_TARGET_AVX2 inline QpLanes QpMask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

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
        const QpLanes equalsHere = QpMask(isEquals);
        if (((equalsHere & (equalsHere - 1)) | skip) == 0) {
            const QpLanes specials = equalsHere | QpMask(isBreak);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(w), v);
            if (specials == 0) {
                w += 32;
                i += 32;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(static_cast<uint32_t>(specials)));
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
        const QpLanes skipped = (QpLanes{1} << skip) - 1;
        const QpLanes equals = equalsHere & ~skipped;
        const QpLanes soft = equals & QpMask(isBreak1);
        const QpLanes escapes = equals & ~soft;
        // An escape takes two bytes; a soft break one, or two with the partner of the first.
        const QpLanes twoTaken = escapes | (soft & QpMask(pair12));
        const QpLanes takenByEquals = equals << 1 | twoTaken << 2;
        const QpLanes breaks = QpMask(isBreak) & ~takenByEquals & ~skipped;
        const QpLanes paired = breaks & QpMask(pair01);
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
        const QpLanes taken = takenByEquals | paired << 1 | skipped;
        const QpLanes valid = escapes & QpMask(_mm256_and_si256(hex1, hex2));
        const QpLanes keep = ~(taken | (equals & ~valid));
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
        // The next window's first two bytes, where the last places here take them.
#if UINTPTR_MAX > 0xFFFFFFFFu
        skip = static_cast<unsigned>((taken >> 32 & 1) + (taken >> 33 & 1));
#else
        skip = ((equals >> 31) | (twoTaken >> 30 & 1) | (paired >> 31)) + (twoTaken >> 31);
#endif
        i += 32;
    }
    return QpDecodeFrom<QpCopyPlainSse2>(in, i + skip, n, out, w);
}

RBSTRINGS_SSE2_END

// Below a window and the two bytes after it the vector loop never runs. On 32-bit x86 a
// call of the AVX2 function and of the SSE2 copies for each escape took longer than the
// plain loop on 16 bytes (109 against 91 ns on text outside ASCII); on x86-64 they are
// the faster on English text (58 against 66 ns).
#if UINTPTR_MAX > 0xFFFFFFFFu
const QpDecodeBytesForm kQpDecodeAvx2 = QpDecodeBytesAvx2;
#else
namespace {

size_t QpDecodeShortOrAvx2(const unsigned char *in, size_t n, unsigned char *out) {
    if (n < 34) return QpDecodeFrom<QpCopyPlainByte>(in, 0, n, out, out);
    return QpDecodeBytesAvx2(in, n, out);
}

}  // namespace

const QpDecodeBytesForm kQpDecodeAvx2 = QpDecodeShortOrAvx2;
#endif

#endif
