// The quoted-printable forms with AVX2: the encoder writes text outside ASCII sixteen
// bytes at a time with shuffles, and the decoder decodes windows dense with escapes whole;
// both hand plain runs to the SSE2 scans and copies.
#include "frame/compact_lanes.h"
#include "transfer/qp_forms.h"

#if defined(RBSTRINGS_X86)

RBSTRINGS_SSE2_BEGIN
namespace {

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

}  // namespace
RBSTRINGS_SSE2_END

const QpEncodeBytesForm kQpEncodeAvx2 = QpEncodeBytesWith<QpScanSse2, QpPutMixedAvx2>;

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

const QpDecodeBytesForm kQpDecodeAvx2 = QpDecodeBytesAvx2;

#endif
