// Quoted-printable encoding and decoding, in the manner of RFC 2045. The encoder writes
// printable ASCII as it is and everything else as '=' and two upper-case hex digits,
// turns each input line break into CR LF, escapes a space or tab that would end a line,
// and cuts long lines with soft line breaks ("=" CR LF). The decoder undoes that and is
// lenient: a malformed escape is dropped, never reported.
#include <atomic>
#include <cstring>

#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "transfer/qp_codec.h"
#include "transfer/qp_forms.h"
#include "transfer/transfer.h"

namespace {

constexpr int32_t kQpDefaultLineLength = 72;

// The encoder's line length outlives the call: a call that passes 2 or more sets it,
// and later calls that pass less (0, negative) go on using it, so that a caller can
// set a length once and then pass 0. It is one setting for the whole process; atomic so
// that a host calling from several threads races on no memory, though threads that pass
// different lengths still share it.
std::atomic<int32_t> QpLineLength{kQpDefaultLineLength};

// Both directions write into a ByteBuffer tagged ASCII, first of the input's length plus
// 1024 bytes (the largest block past the host's lengths); an append that does not fit
// grows it to what it needs plus 1024 bytes, with no margin.
bool QpStart(ByteBuffer *buffer, int32_t n) {
    return ByteBufferInitWith(buffer, static_cast<int64_t>(n) + 1024, EncodingASCII, BlockGrowth{0, 1024});
}

// ---- Encoding -------------------------------------------------------------------------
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

}  // namespace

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

void QpEncodeBytesPlain(const unsigned char *in, int32_t n, int32_t lineLength, ByteBuffer *out) {
    QpWriter w = {out, static_cast<int64_t>(lineLength) - 1, 0};
    QpEncodeRange(&w, in, 0, n);
    if (w.column > 0) QpSoftBreak(out);
}

const QpEncodeBytesForm kQpEncodePlain = QpEncodeBytesPlain;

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

}  // namespace

size_t QpDecodeBytesPlain(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainByte>(in, 0, n, out, out);
}

const QpDecodeBytesForm kQpDecodePlain = QpDecodeBytesPlain;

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
