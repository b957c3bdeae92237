// Code tables: every byte string survives ISO 8859-1 decoding and encoding unchanged,
// and Windows-1252 with its five undefined bytes read as zero; the marker and
// conversion functions never fail.
#include "charsets/charsets.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    HostString s = fuzz::Make(bytes, EncodingUnknown);

    HostString text = DecodingFromISO8859QLX(s);
    fuzz::Taken latin1 = fuzz::Take(EncodingToISO8859QLX(text));
    fuzz::Take(text);
    if (!bytes.empty()) fuzz::Check(latin1.bytes == bytes, "ISO 8859-1 round trip");

    std::string cp1252 = bytes;
    for (char &c : cp1252) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) c = 0;
    }
    text = DecodingFromCP1252QLX(s);
    fuzz::Taken windows = fuzz::Take(EncodingToCP1252QLX(text));
    fuzz::Take(text);
    if (!bytes.empty()) fuzz::Check(windows.bytes == cp1252, "Windows-1252 round trip");

    DetectUnicodeMarkersQLX(s);
    HostString utf8 = fuzz::Make(bytes, EncodingUTF8);
    fuzz::Take(UnicodeStringQLX(utf8));
    fuzz::Take(NativeStringQLX(utf8));
    fuzz::Take(EncodingToCP1252QLX(utf8));
    devhost::Release(utf8);
    if (size > 0) fuzz::Take(GetUnicodeMarkersQLX(static_cast<int8_t>(data[0])));

    devhost::Release(s);
    fuzz::CheckNothingLeft(0);
    return 0;
}
