// Character sets: both code pages against an outside table, the C library's iconv
// (never only a round trip through the table under test), with the reference table
// checked against it too; the byte-order marks against their model; the two
// conversions are the host's. Texts for the encoders are built from code points that
// the input picks among the ranges that matter: ASCII, the Latin-1 upper half, the
// Windows-1252 characters, the rest of the plane and beyond it. Every code-table kernel
// is held to its plain twin over the input and over the UTF-16 of that text.
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "charsets/charsets.h"
#include "charsets/code_page_codec.h"
#include "frame/cpu.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference/code_pages.h"
#include "tests/reference/markers.h"
#include "tests/reference/utf8.h"

namespace {

// The code point that iconv gives one byte in a code page, or -1 where it has none.
int64_t IconvCodePoint(const char *page, unsigned char b) {
    iconv_t cd = iconv_open("UTF-32LE", page);
    if (cd == reinterpret_cast<iconv_t>(-1)) fuzz::Fail("iconv has no such code page");
    char in = static_cast<char>(b), out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    const size_t done = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || sizeof out - ol != 4) return -1;
    return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
           static_cast<unsigned char>(out[2]) << 16 | static_cast<int64_t>(static_cast<unsigned char>(out[3])) << 24;
}

struct Page {
    uint32_t codePoint[256];  // an undefined byte reads as U+0000
    std::map<uint32_t, char> byteOf;
};

Page Load(const char *page) {
    Page p;
    for (int b = 0; b < 256; ++b) {
        const int64_t c = IconvCodePoint(page, static_cast<unsigned char>(b));
        p.codePoint[b] = c < 0 ? 0 : static_cast<uint32_t>(c);
        if (c >= 0) p.byteOf[static_cast<uint32_t>(c)] = static_cast<char>(b);
    }
    return p;
}

const Page &Latin1() {
    static const Page page = Load("ISO-8859-1");
    return page;
}

const Page &Cp1252() {
    static const Page page = [] {
        Page p = Load("WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            if (reference::Cp1252ToCodePoint(static_cast<unsigned char>(b)) != p.codePoint[b]) {
                fuzz::Fail("the reference Windows-1252 table differs from iconv");
            }
        }
        return p;
    }();
    return page;
}

std::string Decoded(const Page &page, const std::string &bytes) {
    std::vector<uint32_t> text;
    for (unsigned char b : bytes) text.push_back(page.codePoint[b]);
    return reference::Utf8(text);
}

std::string Encoded(const Page &page, const std::vector<uint32_t> &text) {
    std::string out;
    for (uint32_t c : text) {
        auto found = page.byteOf.find(c);
        if (found != page.byteOf.end()) out += found->second;
    }
    return out;
}

// The text as the encoders read it: the host's UTF-16 form, whole units only. A unit
// of a surrogate pair stands for itself, as no code page has a byte for either.
std::vector<uint32_t> HostUnits(const std::string &bytes, uint32_t tag) {
    const std::string wide = devhost::ConvertBytes(bytes, tag, EncodingUTF16).value_or("");
    std::vector<uint32_t> text(wide.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        uint16_t unit;
        memcpy(&unit, wide.data() + 2 * i, 2);
        text[i] = unit;
    }
    return text;
}

std::vector<uint32_t> PickText(fuzz::Input &in, size_t count) {
    static const uint32_t kWindows[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                        0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    std::vector<uint32_t> text;
    for (size_t i = 0; i < count && in.Left() >= 2; ++i) {
        const uint8_t kind = in.Byte(), v = in.Byte();
        uint32_t c = 0;
        switch (kind % 7) {
            case 0: c = v & 0x7F; break;
            case 1: c = 0x80 | v; break;
            case 2: c = kWindows[v % 27]; break;
            case 3: c = kWindows[v % 27] + (kind >> 7 ? 1 : -1); break;  // neighbours of the table's values
            case 4: c = static_cast<uint32_t>(v) << 8 | in.Byte(); break;
            case 5: c = 0x10000 + (static_cast<uint32_t>(v) << 12 | in.Byte()); break;
            default: c = 0x100 + v; break;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        text.push_back(c);
    }
    return text;
}

void Decoders(const std::string &bytes, uint32_t tag) {
    HostString s = fuzz::Make(bytes, tag);
    const struct {
        HostString got;
        const Page &page;
        const char *what;
    } decodings[] = {{DecodingFromISO8859QLX(s), Latin1(), "ISO 8859-1 decoding against iconv"},
                     {DecodingFromCP1252QLX(s), Cp1252(), "Windows-1252 decoding against iconv"}};
    for (const auto &d : decodings) {
        fuzz::Taken t = fuzz::Take(d.got);
        const std::string expected = Decoded(d.page, bytes);
        fuzz::Check(t.nil == bytes.empty() && t.bytes == expected, d.what);
        fuzz::Check(t.nil || t.encoding == EncodingUTF8, "decoded text tagged UTF-8");
    }
    devhost::Release(s);
}

void Encoders(const std::string &bytes, uint32_t tag) {
    HostString s = fuzz::Make(bytes, tag);
    const std::vector<uint32_t> read = HostUnits(bytes, tag);
    const struct {
        HostString got;
        const Page &page;
        const char *what;
    } encodings[] = {{EncodingToISO8859QLX(s), Latin1(), "ISO 8859-1 encoding against iconv"},
                     {EncodingToCP1252QLX(s), Cp1252(), "Windows-1252 encoding against iconv"}};
    for (const auto &e : encodings) {
        fuzz::Taken t = fuzz::Take(e.got);
        const std::string expected = Encoded(e.page, read);
        fuzz::Check(t.nil == expected.empty() && t.bytes == expected, e.what);
        fuzz::Check(t.nil || t.encoding == EncodingUnknown, "encoded bytes tagged binary");
    }
    devhost::Release(s);
}

void Markers(const std::string &bytes, uint32_t tag, int32_t kind) {
    HostString s = fuzz::Make(bytes, tag);
    fuzz::Check(DetectUnicodeMarkersQLX(s) == reference::DetectMarker(bytes), "marker detection against the model");
    const struct {
        HostString got;
        uint32_t to;
    } conversions[] = {{UnicodeStringQLX(s), EncodingUTF16}, {NativeStringQLX(s), EncodingUTF8}};
    for (const auto &c : conversions) {
        fuzz::Taken t = fuzz::Take(c.got);
        fuzz::Check(t.bytes == devhost::ConvertBytes(bytes, tag, c.to).value_or("") && t.encoding == c.to,
                    "the conversion is the host's");
    }
    devhost::Release(s);

    const reference::Marker mark = reference::MarkerOf(kind);
    fuzz::Taken t = fuzz::Take(GetUnicodeMarkersQLX(kind));
    if (mark.bytes.empty()) {
        fuzz::Check(t.nil, "no marker of an unknown kind");
    } else {
        const std::string expected = devhost::ConvertBytes(mark.bytes, mark.encoding, EncodingUTF8).value_or("");
        fuzz::Check(!t.nil && t.bytes == expected && t.encoding == EncodingUTF8, "the marker of a kind, as UTF-8");
    }
}

// Every code-table kernel this processor runs against the plain one, over the input's
// bytes as bytes and as units (at the input's alignment and one byte on), into outputs of
// exactly the size the contract allows.
void Kernels(const std::string &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        if (isa == Isa::Plain || !IsaSupported(isa)) continue;
        const CodePageKernels &fast = CodePageKernelsFor(isa);
        for (bool cp1252 : {false, true}) {
            const CodePage &page = CodePageOf(cp1252);
            std::vector<char> got(2 * bytes.size()), want(2 * bytes.size());
            fast.decode(p, bytes.size(), page, got.data());
            kCodePagePlain.decode(p, bytes.size(), page, want.data());
            fuzz::Check(got == want, "a code-page decoder writes the units of its plain twin");
            for (size_t skip : {size_t{0}, size_t{1}}) {
                const size_t count = bytes.size() > skip ? (bytes.size() - skip) / 2 : 0;
                std::vector<char> to(count), plain(count);
                const size_t written = fast.encode(p + skip, count, page, to.data());
                const size_t wanted = kCodePagePlain.encode(p + skip, count, page, plain.data());
                fuzz::Check(written == wanted && std::equal(to.begin(), to.begin() + static_cast<long>(written), plain.begin()),
                            "a code-page encoder writes the bytes of its plain twin");
            }
        }
    }
}

constexpr uint32_t kTags[] = {EncodingUnknown, EncodingUTF8, EncodingUTF16, EncodingMacRoman, EncodingWindowsLatin1,
                              EncodingASCII, EncodingUTF32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    fuzz::Input in(data, size);
    const uint8_t shape = in.Byte();
    const uint32_t tag = kTags[shape % 7];
    const int32_t kind = static_cast<int8_t>(in.Byte()) % 9;

    Kernels(bytes);
    Decoders(bytes, tag);
    Encoders(bytes, tag);
    const std::vector<uint32_t> text = PickText(in, 1 << 12);
    const std::string utf8 = reference::Utf8(text);
    Encoders(utf8, EncodingUTF8);
    Kernels(devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16).value_or(""));
    if (shape & 0x80) {
        Encoders(devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16).value_or(""), EncodingUTF16);
    }
    Markers(bytes, tag, kind);

    fuzz::CheckNothingLeft(0);
    return 0;
}
