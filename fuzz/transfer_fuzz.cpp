// URL and quoted-printable: decoding never fails, and decoding what was encoded gives
// the input back (quoted-printable gives each line break as one LF). The first byte
// picks options, the second the line length.
#include "fuzz/fuzz_support.h"
#include "tests/reference/transfer.h"
#include "transfer/transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    const int32_t options = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    const int32_t lineLen = size > 1 ? data[1] % 100 : 72;
    const std::string text(reinterpret_cast<const char *>(data), size);
    HostString s = fuzz::Make(text);

    HostString encoded = EncodingToURL2QLX(s, options);
    fuzz::Taken back = fuzz::Take(DecodingFromURL2QLX(encoded, options));
    if (!text.empty()) fuzz::Check(!back.nil && back.bytes == text, "URL round trip");
    fuzz::Take(encoded);
    fuzz::Take(DecodingFromURL1QLX(s));

    HostString qp = EncodingToQuotedPrintable2QLX(s, lineLen);
    fuzz::Taken plain = fuzz::Take(DecodingFromQuotedPrintableQLX(qp));
    if (!text.empty()) fuzz::Check(plain.bytes == reference::WithLfBreaks(text), "quoted-printable round trip");
    fuzz::Take(qp);
    fuzz::Take(DecodingFromQuotedPrintableQLX(s));

    devhost::Release(s);
    fuzz::CheckNothingLeft(0);
    return 0;
}
