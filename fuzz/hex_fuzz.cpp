// Hex: encoding and decoding against the plain models (upper-case digits, lenient pairs),
// and dumps against the place-by-place model for group and line sizes, texts and fillers
// that the input chooses; every kernel form this processor runs against the plain one.
#include "fuzz/fuzz_support.h"
#include "hex/hex.h"
#include "hex/hex_kernels.h"
#include "tests/reference/hex.h"

namespace {

// The same bytes serve twice, first as data to encode and decode back, then as digits to decode.
// Every host string made or returned here has to be released before the function ends, since the
// entry point finishes by requiring that none is live.
void Codec(const std::string &text) {
    HostString s = fuzz::Make(text, EncodingUnknown);
    HostString hex = EncodingToHexQLX(s);
    const std::string digits = devhost::Bytes(hex);
    fuzz::Check((hex == nullptr) == text.empty() && digits == reference::HexEncode(text), "hex encoding against the model");
    fuzz::Check(hex == nullptr || HostStringEncoding(hex) == EncodingASCII, "hex digits tagged ASCII");
    // For empty text `hex` is nil, so this also passes nil to the decoder; the round-trip check
    // then accepts whatever comes back.
    fuzz::Taken back = fuzz::Take(DecodingFromHexQLX(hex));
    fuzz::Take(hex);
    fuzz::Check(text.empty() || (!back.nil && back.bytes == text), "hex round trip");

    fuzz::Taken raw = fuzz::Take(DecodingFromHexQLX(s));
    // Fewer than two bytes hold no pair, so the result must be nil; from two bytes on it must not
    // be.
    fuzz::Check(raw.nil == (text.size() < 2) && raw.bytes == reference::HexDecode(text), "hex decoding against the model");
    fuzz::Check(raw.nil || raw.encoding == EncodingUnknown, "decoded bytes tagged binary");
    devhost::Release(s);
}

// The low four bits of `shape` choose which parts are nil, and the top two choose full-range
// sizes. The order of reads fixes what each input byte means.
void Dump(fuzz::Input &in) {
    const uint8_t shape = in.Byte();
    // Mostly small sizes, where lines and groups turn often; now and then any value.
    int32_t hexlen = static_cast<int8_t>(in.Byte()) % 20, linelen = static_cast<int8_t>(in.Byte()) % 20;
    // The signed remainder keeps small sizes within -19 to 19, so zero and negative sizes occur
    // too: byte 0x80 is -128 and gives -8.
    if (shape & 0x80) hexlen = in.Int32();
    if (shape & 0x40) linelen = in.Int32();
    std::string texts[4];
    HostString parts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = in.Text(6);
        parts[i] = fuzz::MakeOrNil(shape >> i & 1, texts[i], EncodingUnknown);
        // The text is read even for a nil part, so the later reads do not shift; the model then
        // sees that part as empty.
        if (parts[i] == nullptr) texts[i].clear();
    }
    const std::string input = in.Rest();
    HostString s = fuzz::Make(input, EncodingUnknown);
    // Widened before multiplying, because two large 32-bit sizes would overflow.
    const int64_t places = static_cast<int64_t>(hexlen) * linelen;
    const bool small = hexlen > 0 && linelen > 0 && places <= 4096;
    // Sizes between would only make the dump slow; past the host's limit it is nil at once.
    const bool beyond = hexlen > 0 && linelen > 0 && places > INT32_MAX;
    // Sizes of 100 and 100 give 10000 places, neither small nor beyond, and end here.
    if (!small && !beyond && hexlen > 0 && linelen > 0) {
        for (HostString p : parts) fuzz::Release(p);
        devhost::Release(s);
        return;
    }
    fuzz::Taken got = fuzz::Take(HexstringQLX(s, hexlen, linelen, parts[0], parts[1], parts[2], parts[3]));
    if (small) {
        const std::string expected = reference::HexDump(input, hexlen, linelen, texts[0], texts[1], texts[2], texts[3]);
        fuzz::Check(got.nil == expected.empty() && got.bytes == expected, "dump against the place-by-place model");
    } else {
        fuzz::Check(got.nil, "dump with no group or line size, or past the host's limit");
    }
    fuzz::Check(got.nil || got.encoding == EncodingASCII, "dump tagged ASCII");
    for (HostString p : parts) fuzz::Release(p);
    devhost::Release(s);
}

void Kernels(const std::string &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    // Decoding takes n / 2 pairs and leaves an odd last byte out: 5 bytes make 10 digits, or
    // decode to 2 bytes.
    std::string digits(2 * n, '\0'), want(2 * n, '\0'), bytes(n / 2, '\0'), wantBytes(n / 2, '\0');
    kHexPlain.encode(&want[0], p, n);
    kHexPlain.decode(reinterpret_cast<unsigned char *>(&wantBytes[0]), p, n / 2);
    const size_t count = n / kHexLineBytes;
    std::string lines(3 * kHexLineBytes * count, '\0'), wantLines(lines.size(), '\0');
    // The guard also keeps `p[0]` and `p[n - 1]` inside the text, which may be empty.
    if (count > 0) kHexPlain.lines(reinterpret_cast<unsigned char *>(&wantLines[0]), p, count, p[0], p[n - 1]);
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        // A form this processor lacks must not be called, as its instructions could not run.
        if (!IsaSupported(isa)) continue;
        const HexKernels &k = HexKernelsFor(isa);
        k.encode(&digits[0], p, n);
        fuzz::Check(digits == want, "hex encoding kernel against the plain loop");
        k.decode(reinterpret_cast<unsigned char *>(&bytes[0]), p, n / 2);
        fuzz::Check(bytes == wantBytes, "hex decoding kernel against the plain loop");
        if (count == 0) continue;
        k.lines(reinterpret_cast<unsigned char *>(&lines[0]), p, count, p[0], p[n - 1]);
        fuzz::Check(lines == wantLines, "dump line kernel against the plain loop");
    }
}

}  // namespace

// Binding comes first because the calls below need the host's functions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    Codec(std::string(reinterpret_cast<const char *>(data), size));
    Kernels(std::string(reinterpret_cast<const char *>(data), size));
    fuzz::Input in(data, size);
    Dump(in);
    fuzz::CheckNothingLeft(0);
    return 0;
}
