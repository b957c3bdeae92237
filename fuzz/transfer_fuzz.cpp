// URL and quoted-printable: every form against the plain models, the properties each
// encoding must have whatever the model says (the output alphabet; line lengths, bytes
// and breaks), and decoding what was encoded gives the input back (quoted-printable
// gives each line break as one LF). The first bytes pick options and the line length.
// Every URL coder form this processor runs is held to its plain twin in both options,
// and every quoted-printable coder form to its plain twin. An input may instead plan a
// text of long plain runs with escapes and breaks at chosen places.
#include <cstring>
#include <utility>
#include <vector>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "fuzz/fuzz_support.h"
#include "platform/memory_manager.h"
#include "tests/reference/transfer.h"
#include "transfer/qp_codec.h"
#include "transfer/transfer.h"
#include "transfer/url_codec.h"

namespace {

bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The unescaped characters, '+' and "%XX" with upper-case digits, nothing else.
bool UrlAlphabet(const std::string &s, bool form) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '%') {
            if (i + 2 >= s.size() || !UpperHex(s[i + 1]) || !UpperHex(s[i + 2])) return false;
            if (form && s[i + 1] == '2' && s[i + 2] == '0') return false;  // form mode writes the space as '+'
            i += 2;
        } else if (!reference::UrlUnreserved(c) && c != '+') {
            return false;
        }
    }
    return true;
}

void Url(const std::string &text, int32_t options) {
    HostString s = fuzz::Make(text, EncodingUnknown);
    const struct {
        HostString got;
        int32_t options;
    } encodings[] = {{EncodingToURL1QLX(s), 0}, {EncodingToURL2QLX(s, options), options}};
    for (const auto &e : encodings) {
        const std::string encoded = devhost::Bytes(e.got);
        fuzz::Check((e.got == nullptr) == text.empty(), "URL encoding is nil only for empty input");
        fuzz::Check(encoded == reference::UrlEncode(text, e.options), "URL encoding against the model");
        fuzz::Check(UrlAlphabet(encoded, e.options & 1), "URL encoding writes only its alphabet");
        fuzz::Check(e.got == nullptr || HostStringEncoding(e.got) == EncodingASCII, "URL encoding tagged ASCII");
        fuzz::Taken back = fuzz::Take(DecodingFromURL2QLX(e.got, e.options));
        fuzz::Check(text.empty() || (!back.nil && back.bytes == text), "URL round trip");
        fuzz::Take(e.got);
    }
    const struct {
        HostString got;
        int32_t options;
    } decodings[] = {{DecodingFromURL1QLX(s), 0}, {DecodingFromURL2QLX(s, options), options}};
    for (const auto &d : decodings) {
        fuzz::Taken t = fuzz::Take(d.got);
        fuzz::Check(t.nil == text.empty() && t.bytes == reference::UrlDecode(text, d.options),
                    "URL decoding against the model");
        fuzz::Check(t.nil || t.encoding == EncodingUnknown, "URL decoding tagged binary");
    }
    devhost::Release(s);
}

void UrlForms(const std::string &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    // Exactly the room each contract gives (n + 1 for the decoder, whose n may be 0), so
    // that the sanitizer sees a store past it.
    std::vector<unsigned char> wantEncoded(3 * n + 4), wantDecoded(n + 1), encoded(3 * n + 4), decoded(n + 1);
    for (bool form : {false, true}) {
        const size_t encodedLength = UrlEncodeBytesPlain(p, n, form, wantEncoded.data());
        const size_t decodedLength = UrlDecodeBytesPlain(p, n, form, wantDecoded.data());
        for (const KernelSet *set : KernelSets()) {
            const Isa isa = set->isa;
            if (!IsaSupported(isa)) continue;
            fuzz::Check(UrlEncodeBytesFor(isa)(p, n, form, encoded.data()) == encodedLength &&
                            memcmp(encoded.data(), wantEncoded.data(), encodedLength) == 0,
                        "URL encoding form against its plain twin");
            fuzz::Check(UrlDecodeBytesFor(isa)(p, n, form, decoded.data()) == decodedLength &&
                            memcmp(decoded.data(), wantDecoded.data(), decodedLength) == 0,
                        "URL decoding form against its plain twin");
        }
    }
}

// Every line within the length's allowance (once an escape fits, from 5), only printable
// ASCII, space and tab, no space or tab before a break, and the output ends in a break.
void CheckQpLines(const std::string &out, int64_t lineLen) {
    fuzz::Check(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0, "quoted-printable ends in CR LF");
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find("\r\n", start);
        fuzz::Check(end != std::string::npos, "quoted-printable: CR only in CR LF");
        for (size_t i = start; i < end; ++i) {
            const char c = out[i];
            fuzz::Check((c >= '!' && c <= '~') || c == ' ' || c == '\t', "quoted-printable writes printable ASCII");
        }
        if (end > start) fuzz::Check(out[end - 1] != ' ' && out[end - 1] != '\t', "no space or tab before a break");
        if (lineLen >= 5) fuzz::Check(static_cast<int64_t>(end - start) <= lineLen - 1, "line within its length");
        start = end + 2;
    }
}

void QuotedPrintable(const std::string &text, int32_t lineLen) {
    HostString s = fuzz::Make(text, EncodingUnknown);
    // The one-argument form sets 72, so the length a shorter request leaves is known.
    HostString at72 = EncodingToQuotedPrintable1QLX(s);
    HostString atLen = EncodingToQuotedPrintable2QLX(s, lineLen);
    const int64_t kept = lineLen >= 2 ? lineLen : 72;
    const struct {
        HostString got;
        int64_t lineLen;
    } encodings[] = {{at72, 72}, {atLen, kept}};
    for (const auto &e : encodings) {
        const std::string encoded = devhost::Bytes(e.got);
        fuzz::Check((e.got == nullptr) == text.empty(), "quoted-printable is nil only for empty input");
        fuzz::Check(e.got == nullptr || HostStringEncoding(e.got) == EncodingASCII, "quoted-printable tagged ASCII");
        if (e.got == nullptr) continue;
        CheckQpLines(encoded, e.lineLen);
        fuzz::Check(encoded == reference::QpEncode(text, e.lineLen), "quoted-printable against the group model");
        fuzz::Taken plain = fuzz::Take(DecodingFromQuotedPrintableQLX(e.got));
        const std::string expected = reference::WithLfBreaks(text);
        fuzz::Check(plain.bytes == expected && plain.nil == expected.empty(), "quoted-printable round trip");
    }
    fuzz::Take(at72);
    fuzz::Take(atLen);
    EncodingToQuotedPrintable1QLX(nullptr);  // back to 72 for whatever runs next

    fuzz::Taken decoded = fuzz::Take(DecodingFromQuotedPrintableQLX(s));
    const std::string expected = reference::QpDecode(text);
    fuzz::Check(decoded.nil == expected.empty() && decoded.bytes == expected, "quoted-printable decoding against the model");
    fuzz::Check(decoded.nil || decoded.encoding == EncodingASCII, "quoted-printable decoding tagged ASCII");
    devhost::Release(s);
}

struct QpWritten {
    std::string bytes;
};

QpWritten QpEncodeWith(QpEncodeBytesForm form, const std::string &text, int32_t lineLen, int64_t firstBlock) {
    ByteBuffer out;
    if (!ByteBufferInitWith(&out, firstBlock, EncodingASCII, BlockGrowth{0, 1024})) return {};
    form(reinterpret_cast<const unsigned char *>(text.data()), static_cast<int32_t>(text.size()), lineLen, &out);
    QpWritten w;
    if (out.block != nullptr) w.bytes.assign(*out.block, static_cast<size_t>(out.used));
    DisposeHandle(out.block);
    return w;
}

std::string QpDecodeWith(QpDecodeBytesForm form, const std::string &text) {
    std::vector<unsigned char> out(text.size() + 1);
    const size_t n = form(reinterpret_cast<const unsigned char *>(text.data()), text.size(), out.data());
    return std::string(reinterpret_cast<const char *>(out.data()), n);
}

// Every quoted-printable form against its plain twin: the encoder in bytes (its fast forms
// grow in chunks of their own), from the encoder's first block and from one that must grow;
// the decoder on the text and on its encoding, which is dense with escapes and breaks.
void QpTwins(const std::string &text, int32_t lineLen) {
    const int32_t length = lineLen >= 2 ? lineLen : 72;
    const QpWritten plain = QpEncodeWith(QpEncodeBytesPlain, text, length, static_cast<int64_t>(text.size()) + 1024);
    const QpWritten small = QpEncodeWith(QpEncodeBytesPlain, text, length, 16);
    const std::string decodedText = QpDecodeWith(QpDecodeBytesPlain, text);
    const std::string decodedEncoding = QpDecodeWith(QpDecodeBytesPlain, plain.bytes);
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        if (isa == Isa::Plain || !IsaSupported(isa)) continue;
        const QpWritten fast = QpEncodeWith(QpEncodeBytesFor(isa), text, length, static_cast<int64_t>(text.size()) + 1024);
        const QpWritten fastSmall = QpEncodeWith(QpEncodeBytesFor(isa), text, length, 16);
        for (const auto &pair : {std::make_pair(&fast, &plain), std::make_pair(&fastSmall, &small)}) {
            fuzz::Check(pair.first->bytes == pair.second->bytes, "a quoted-printable encoder writes its plain twin's bytes");
        }
        fuzz::Check(QpDecodeWith(QpDecodeBytesFor(isa), text) == decodedText &&
                        QpDecodeWith(QpDecodeBytesFor(isa), plain.bytes) == decodedEncoding,
                    "a quoted-printable decoder writes its plain twin's bytes");
    }
}

// The marks of a shaped text: escapes whole, cut short and crowded; the bytes that
// each encoder escapes or that end its lines; breaks of every kind, soft ones included.
const std::vector<std::vector<char>> &Marks() {
    static const std::vector<std::vector<char>> marks = [] {
        std::vector<std::vector<char>> m;
        for (const char *mark : {"%", "%4", "%41", "%4g", "%%41", "%%", "%2B", "%20", "+", " ", "=", "=4", "=41", "=4g",
                                 "==", "=\r\n", "=\n", "=\r", "\r\n", "\n", "\r", "\t", " \r\n", "\t\r\n",
                                 "=20", "=3D", "\x7F", "\x80", "\xFF", "~", "*", "/", ".", "-", "_"}) {
            m.push_back(fuzz::Units<char>(mark));
        }
        m.push_back({'\0'});
        return m;
    }();
    return marks;
}

}  // namespace

// A first byte of kShapedText makes the text a shaped one (see fuzz::Shaped).
constexpr uint8_t kShapedText = 0xA5;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    fuzz::Input in(data, size);
    const bool shaped = size > 0 && data[0] == kShapedText;
    if (shaped) in.Byte();
    const uint8_t shape = in.Byte();
    int32_t options = static_cast<int8_t>(in.Byte());
    int32_t lineLen = in.Byte() % 100;
    if (shape & 1) options = in.Int32();
    if (shape & 2) lineLen = in.Int32();
    std::string text;
    if (shaped) {
        static const std::vector<char> filler = fuzz::Units<char>("PlainText0123456789abcdefXYZ");
        const std::vector<char> planned = fuzz::Shaped(in, Marks(), filler);
        text.assign(planned.begin(), planned.end());
    } else {
        text = in.Rest();
    }
    Url(text, options);
    UrlForms(text);
    QuotedPrintable(text, lineLen);
    QpTwins(text, lineLen);
    fuzz::CheckNothingLeft(0);
    return 0;
}
