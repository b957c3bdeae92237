// The quoted-printable forms for processors without a vector form here: the encoder finds
// the next byte that is not written as it is, and the decoder copies runs, a machine word
// at a time in ordinary integers (correct in either byte order).
#include "transfer/qp_forms.h"

namespace {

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

}  // namespace

const QpEncodeBytesForm kQpEncodeWord = QpEncodeBytesWith<QpScanWord, QpPutMixed>;

size_t QpDecodeBytesWord(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainWord>(in, 0, n, out, out);
}

const QpDecodeBytesForm kQpDecodeWord = QpDecodeBytesWord;
