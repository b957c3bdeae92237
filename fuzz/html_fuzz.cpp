// HTML: decoding the encoder's output gives the text back (as the host reads it, with
// malformed UTF-8 replaced); decoding and tag removal never fail on any input.
#include "fuzz/fuzz_support.h"
#include "html/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    const std::string text(reinterpret_cast<const char *>(data), size);
    HostString s = fuzz::Make(text);

    HostString encoded = EncodingToHTMLQLX(s);
    fuzz::Taken back = fuzz::Take(DecodingFromHTMLQLX(encoded));
    fuzz::Take(encoded);
    if (!text.empty()) {
        auto wide = devhost::ConvertBytes(text, EncodingUTF8, EncodingUTF16);
        auto expected = devhost::ConvertBytes(*wide, EncodingUTF16, EncodingUTF8);
        fuzz::Check(!back.nil && back.bytes == *expected, "HTML round trip");
    }
    fuzz::Take(DecodingFromHTMLQLX(s));
    fuzz::Take(RemoveHTMLTagsQLX(s));
    HostString r = fuzz::Make(text.substr(0, 3));
    fuzz::Take(RemoveHTMLTagsWithQLX(s, r));
    devhost::Release(r);
    StringIsHTMLreadyQLX(s);

    devhost::Release(s);
    fuzz::CheckNothingLeft(0);
    return 0;
}
