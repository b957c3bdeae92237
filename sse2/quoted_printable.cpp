// The quoted-printable forms with SSE2: the encoder's scan and the decoder's copies go
// sixteen bytes at a time; text outside ASCII is written as in the word form.
#include "transfer/qp_forms.h"

#if defined(RBSTRINGS_X86)

const QpEncodeBytesForm kQpEncodeSse2 = QpEncodeBytesWith<QpScanSse2, QpPutMixed>;

size_t QpDecodeBytesSse2(const unsigned char *in, size_t n, unsigned char *out) {
    return QpDecodeFrom<QpCopyPlainSse2>(in, 0, n, out, out);
}

const QpDecodeBytesForm kQpDecodeSse2 = QpDecodeBytesSse2;

#endif
