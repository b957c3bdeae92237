// Hex: decoding the encoding gives the bytes back; dumps never fail. The first bytes
// pick the group and line sizes, the rest is split into the dump's texts.
#include "fuzz/fuzz_support.h"
#include "hex/hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    const std::string text(reinterpret_cast<const char *>(data), size);
    HostString s = fuzz::Make(text, EncodingUnknown);

    HostString hex = EncodingToHexQLX(s);
    fuzz::Taken back = fuzz::Take(DecodingFromHexQLX(hex));
    fuzz::Take(hex);
    if (!text.empty()) fuzz::Check(!back.nil && back.bytes == text, "hex round trip");
    fuzz::Take(DecodingFromHexQLX(s));

    const int32_t hexlen = size > 0 ? static_cast<int8_t>(data[0]) % 40 : 0;
    const int32_t linelen = size > 1 ? static_cast<int8_t>(data[1]) % 40 : 0;
    const std::string rest = size > 2 ? text.substr(2) : std::string();
    HostString parts[4];
    for (int i = 0; i < 4; ++i) parts[i] = fuzz::Make(rest.substr(std::min(rest.size(), size_t(i) * 2), 2));
    fuzz::Take(HexstringQLX(s, hexlen, linelen, parts[0], parts[1], parts[2], parts[3]));
    for (HostString p : parts) devhost::Release(p);

    devhost::Release(s);
    fuzz::CheckNothingLeft(0);
    return 0;
}
