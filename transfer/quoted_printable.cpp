// Quoted-printable encoding and decoding, in the manner of RFC 2045. The encoder writes
// printable ASCII as it is and everything else as '=' and two upper-case hex digits,
// turns each input line break into CR LF, escapes a space or tab that would end a line,
// and cuts long lines with soft line breaks ("=" CR LF). The decoder undoes that and is
// lenient: a malformed escape is dropped, never reported.
#include <atomic>
#include <cstring>

#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "frame/result_scratch.h"
#include "transfer/qp_codec.h"
#include "transfer/qp_forms.h"
#include "transfer/transfer.h"

namespace {

constexpr int32_t kQpDefaultLineLength = 72;

// See QpEncode.
constexpr int32_t kQpShortInput = 128;
constexpr int64_t kQpCachedBlock = 1008;

// The encoder's line length outlives the call: a call that passes 2 or more sets it,
// and later calls that pass less (0, negative) go on using it, so that a caller can
// set a length once and then pass 0. It is one setting for the whole process; atomic so
// that a host calling from several threads races on no memory, though threads that pass
// different lengths still share it.
std::atomic<int32_t> QpLineLength{kQpDefaultLineLength};

// Both directions write into a ByteBuffer tagged ASCII, of first bytes to begin with (the
// largest block past the host's lengths); an append that does not fit grows it to what
// it needs plus 1024 bytes, with no margin.
bool QpStart(ByteBuffer *buffer, int64_t first) {
    return ByteBufferInitWith(buffer, first, EncodingASCII, BlockGrowth{0, 1024});
}

// ---- Encoding -------------------------------------------------------------------------
// Writes the run of literal bytes that starts at in[start]; the index past it.
int32_t QpWriteLiteralRun(QpWriter *w, const unsigned char *in, int32_t start, int32_t n) {
    int32_t end = start + 1;
    while (end < n && QpClassTable.of[in[end]] == QpLiteral) ++end;
    QpLineLiterals(w, in + start, static_cast<size_t>(end - start));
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
    unsigned char held = 0;  // a space or tab not yet written, where blank
    bool blank = false;
    while (i < end && w->out->block != nullptr) {
        unsigned char c = in[i++];
        switch (QpClassTable.of[c]) {
            case QpLiteral:
                // A held space or tab is the byte just before c, and goes out as a literal
                // like the run's: it starts the run, so that both take one append.
                i = QpWriteLiteralRun(w, in, blank ? i - 2 : i - 1, end);
                blank = false;
                break;
            case QpEscape:
                QpLineLiterals(w, &held, blank ? 1 : 0);
                blank = false;
                QpLineEscape(w, c);
                break;
            case QpWhitespace:
                QpLineLiterals(w, &held, blank ? 1 : 0);
                held = c;
                blank = true;
                break;
            case QpLineBreak:
                QpTakePartner(in, end, &i, c);
                QpLineRun(w, &held, blank ? 1 : 0, true);
                QpLineHardBreak(w);
                blank = false;
                break;
        }
    }
    QpLineLiterals(w, &held, blank ? 1 : 0);
    return w->column;
}

void QpEncodeBytesPlain(const unsigned char *in, int32_t n, int32_t lineLength, ByteBuffer *out) {
    QpWriter w = {out, static_cast<int64_t>(lineLength) - 1, 0};
    QpEncodeRange(&w, in, 0, n);
    QpLineFinish(&w);
}

const QpEncodeBytesForm kQpEncodePlain = QpEncodeBytesPlain;

const QpEncodeBytesForm &QpEncodeBytesFor(Isa isa) { return *KernelsFor(isa).encodeQp; }

namespace {

// Output that does not end with a line break of the input ends with a soft one.
HostString QpEncode(HostString s, int32_t lineLength) {
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    // An empty result is nil (MakeHostString), and needs no block to say so.
    if (n == 0) return nullptr;
    // The input's length plus 1024 bytes holds a line break every 72 bytes and an escape
    // now and then, and the room the fast forms make before a stretch. For a short input
    // the block is a little smaller, so that it stays within what the C library keeps in
    // its per-thread cache on a 32-bit processor too (blocks up to about 1 KiB): past
    // that, its request and release took longer there than encoding a few dozen bytes.
    ByteBuffer out;
    if (!QpStart(&out, n < kQpShortInput ? kQpCachedBlock : static_cast<int64_t>(n) + 1024)) return nullptr;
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

// Each input byte gives at most one output byte, so a short input is decoded on the
// stack (see ResultScratch), and a longer one into a first block of its length plus 1024
// bytes, which always suffices and is written in place, locked once. What is dropped: an
// escape whose digits are not both hex (its bytes stay consumed, a CR or LF as the
// second digit included), an escape cut off by the end, and whatever lies between "="
// with whitespace after it and the next line break.
HostString QpDecode(HostString s) {
    int32_t n = HostStringLength(s);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) <= kShortResult) {
        unsigned char bytes[kShortResult];
        const size_t count = QpDecodeBytes(HostStringData(s), static_cast<size_t>(n), bytes);
        return MakeHostString(bytes, static_cast<int32_t>(count), EncodingASCII);
    }
    ByteBuffer out;
    if (!QpStart(&out, static_cast<int64_t>(n) + 1024)) return nullptr;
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
