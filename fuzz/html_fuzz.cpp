// HTML: what the encoder writes is plain ASCII in which every '&' begins a reference and
// no character of mark-up is left, HTML-ready text comes through it unchanged, and
// decoding it gives the text back (as the host reads it, malformed UTF-8 replaced);
// entity decoding, tag removal and the readiness test against their models, in any
// encoding. The coders' run-copying passes against their unit-by-unit twins, on the
// bytes taken as units, tag removal's fast forms against its byte-by-byte twin, and
// every readiness scan against the plain one. An input may instead plan a text of long
// plain runs and references at chosen places.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "fuzz/fuzz_support.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/ready_scan.h"
#include "html/tag_strip.h"
#include "html/utf16_pass.h"
#include "tests/reference/html.h"

namespace {

constexpr uint32_t kTags[] = {EncodingUTF8, EncodingUTF16, EncodingMacRoman, EncodingWindowsLatin1, EncodingASCII,
                              EncodingUnknown, EncodingUTF32};

bool AsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "&name;" or "&#digits;" at every '&', and no byte of 0x80 or above, '<', '>', '"' or
// '\''.
bool SafeHtml(const std::string &s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || c == '<' || c == '>' || c == '"' || c == '\'') return false;
        if (c != '&') continue;
        size_t j = i + 1;
        const bool numeric = j < s.size() && s[j] == '#';
        if (numeric) ++j;
        const size_t first = j;
        while (j < s.size() && (numeric ? s[j] >= '0' && s[j] <= '9' : AsciiLetterOrDigit(s[j]))) ++j;
        if (j == first || j >= s.size() || s[j] != ';') return false;
        i = j;
    }
    return true;
}

std::string HostUtf8(const std::string &bytes, uint32_t tag) {
    return devhost::ConvertBytes(bytes, tag, EncodingUTF8).value_or("");
}

// The text as the entity functions read it: the host's UTF-16 of it, whole units only,
// brought to UTF-8.
std::string ThroughUtf16(const std::string &text, uint32_t tag) {
    std::string wide = devhost::ConvertBytes(text, tag, EncodingUTF16).value_or("");
    if (wide.size() % 2) wide.pop_back();
    return HostUtf8(wide, EncodingUTF16);
}

// The model's decoding of the host's UTF-16 reading of the text, brought to UTF-8 by the
// host as the plug-in's result is.
std::string DecodedModel(const std::string &text, uint32_t tag) {
    std::string wide = devhost::ConvertBytes(text, tag, EncodingUTF16).value_or("");
    std::vector<uint16_t> units(wide.size() / 2);
    if (!units.empty()) memcpy(units.data(), wide.data(), 2 * units.size());
    const std::vector<uint16_t> out = reference::HtmlDecode(units);
    return HostUtf8(std::string(reinterpret_cast<const char *>(out.data()), 2 * out.size()), EncodingUTF16);
}

void Encoder(const std::string &text, uint32_t tag) {
    HostString s = fuzz::Make(text, tag);
    HostString encoded = EncodingToHTMLQLX(s);
    const std::string out = devhost::Bytes(encoded);
    const std::string read = ThroughUtf16(text, tag);
    fuzz::Check((encoded == nullptr) == read.empty(), "HTML encoding is nil only for empty text");
    fuzz::Check(SafeHtml(out), "HTML encoding is ASCII, references and no mark-up");
    fuzz::Check(StringIsHTMLreadyQLX(encoded) == (encoded == nullptr || out.find('&') == std::string::npos),
                "the encoding is HTML-ready but for its references");
    if (reference::IsHtmlReady(false, text, tag) && !text.empty()) {
        fuzz::Check(out == text, "HTML-ready text comes through the encoder unchanged");
    }
    fuzz::Taken back = fuzz::Take(DecodingFromHTMLQLX(encoded));
    fuzz::Take(encoded);
    fuzz::Check(back.bytes == read && back.nil == read.empty(), "HTML round trip");
    devhost::Release(s);
}

void Ready(const std::string &text, uint32_t tag) {
    HostString s = fuzz::Make(text, tag);
    fuzz::Check(StringIsHTMLreadyQLX(s) == reference::IsHtmlReady(false, text, tag), "readiness against the model");
    devhost::Release(s);
    // Every record's scan over the same bytes, at their alignment and one byte on.
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t skip = 0; skip < 2 && skip <= text.size(); ++skip) {
        const bool plain = kHtmlReadyPlain.ready(p + skip, text.size() - skip);
        for (const KernelSet *set : KernelSets()) {
            if (!set->runs()) continue;
            fuzz::Check(set->htmlReady->ready(p + skip, text.size() - skip) == plain,
                        "a readiness scan answers as its plain twin");
        }
    }
}

void Readers(const std::string &text, uint32_t tag, const std::string &replacement, uint32_t replacementTag,
             bool nilReplacement) {
    Ready(text, tag);
    HostString s = fuzz::Make(text, tag);

    fuzz::Taken decoded = fuzz::Take(DecodingFromHTMLQLX(s));
    const std::string expected = DecodedModel(text, tag);
    fuzz::Check(decoded.bytes == expected && decoded.nil == expected.empty(), "entity decoding against the model");
    fuzz::Check(decoded.nil || decoded.encoding == EncodingUTF8, "decoded text tagged UTF-8");

    HostString r = fuzz::MakeOrNil(nilReplacement, replacement, replacementTag);
    const std::string utf8 = HostUtf8(text, tag);
    const std::string with = nilReplacement ? std::string() : HostUtf8(replacement, replacementTag);
    const struct {
        HostString got;
        std::string expected;
    } removals[] = {{RemoveHTMLTagsQLX(s), reference::RemoveTags(utf8, "")},
                    {RemoveHTMLTagsWithQLX(s, r), reference::RemoveTags(utf8, with)}};
    for (const auto &removal : removals) {
        fuzz::Taken t = fuzz::Take(removal.got);
        fuzz::Check(t.nil == removal.expected.empty() && t.bytes == removal.expected, "tag removal against the model");
        fuzz::Check(t.nil || t.encoding == EncodingUTF8, "tag removal tagged UTF-8");
    }
    fuzz::Release(r);
    devhost::Release(s);
}

// The units written, from a first block small enough to grow or as large as the coders'
// own: the fast forms are held to their twins' results, not to their requests.
struct Written {
    std::vector<uint16_t> units;
    bool dead;
};

Written Pass(Utf16Pass pass, const std::string &bytes, int32_t firstBlock) {
    Utf16Buffer buffer;
    fuzz::Check(Utf16BufferInit(&buffer, firstBlock), "a small first block");
    const auto *units = reinterpret_cast<const unsigned char *>(bytes.data());
    pass(units, static_cast<int32_t>(bytes.size() / 2), &buffer);
    Written w{{}, buffer.block == nullptr};
    if (buffer.block != nullptr) {
        for (int32_t k = 0; k < buffer.count; ++k) w.units.push_back(UnitAt(reinterpret_cast<unsigned char *>(*buffer.block), k));
    }
    DisposeHandle(buffer.block);
    return w;
}

void Passes(const std::string &bytes, int32_t firstBlock) {
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        if (isa == Isa::Plain || !IsaSupported(isa)) continue;
        const struct {
            Utf16Pass plain, fast;
        } twins[] = {{EncodeUnitsPlain, EncodeUnitsFor(isa)}, {DecodeUnitsPlain, DecodeUnitsFor(isa)}};
        for (const auto &t : twins) {
            const Written plain = Pass(t.plain, bytes, firstBlock);
            const Written fast = Pass(t.fast, bytes, firstBlock);
            fuzz::Check(!fast.dead && !plain.dead, "an entity pass gives its units where memory lasts");
            fuzz::Check(fast.units == plain.units, "an entity pass writes the units of its plain twin");
        }
    }
}

// The bytes of tag removal from a first block of firstBlock bytes.
struct Stripped {
    std::string bytes;
};

Stripped Strip(TagStrip strip, const std::string &text, const std::string &replacement, int32_t firstBlock) {
    ByteBuffer buffer;
    fuzz::Check(ByteBufferInit(&buffer, firstBlock), "a first block for tag removal");
    strip(reinterpret_cast<const unsigned char *>(text.data()), static_cast<int32_t>(text.size()),
          reinterpret_cast<const unsigned char *>(replacement.data()), static_cast<int32_t>(replacement.size()), &buffer);
    Stripped s;
    if (buffer.block != nullptr) s.bytes.assign(*buffer.block, static_cast<size_t>(buffer.used));
    DisposeHandle(buffer.block);
    return s;
}

// The bytes of tag removal into memory of exactly the room it may take.
std::string StripInto(TagStripInto into, const std::string &text, const std::string &replacement) {
    const auto length = static_cast<int32_t>(text.size()), replacementLength = static_cast<int32_t>(replacement.size());
    std::string out(static_cast<size_t>(StripRoom(length, replacementLength)), '\0');
    out.resize(into(reinterpret_cast<const unsigned char *>(text.data()), length,
                    reinterpret_cast<const unsigned char *>(replacement.data()), replacementLength,
                    reinterpret_cast<unsigned char *>(out.data())));
    return out;
}

void Strips(const std::string &text, const std::string &replacement, int32_t firstBlock) {
    const Stripped plain = Strip(StripTagsPlain, text, replacement, firstBlock);
    const bool intoMemory = text.size() <= 4096;
    if (intoMemory) {
        fuzz::Check(StripInto(StripTagsPlainInto, text, replacement) == plain.bytes,
                    "tag removal into memory writes what it writes into a buffer");
    }
    for (const KernelSet *set : KernelSets()) {
        const Isa isa = set->isa;
        if (isa == Isa::Plain || !IsaSupported(isa)) continue;
        const Stripped fast = Strip(StripTagsFor(isa).strip, text, replacement, firstBlock);
        // The fast forms grow in chunks of their own: held to the bytes, not the requests.
        fuzz::Check(fast.bytes == plain.bytes, "tag removal writes the bytes of its plain twin");
        if (intoMemory) {
            fuzz::Check(StripInto(StripTagsFor(isa).into, text, replacement) == plain.bytes,
                        "tag removal into memory writes the bytes of its plain twin");
        }
    }
}

// The marks of a shaped text: every named reference with and without its ';' (a
// reference and the next unit are one step apart), the starts of numeric ones and the
// values at the edges of what they may name, mark-up, and units outside ASCII that the
// encoder names, numbers or passes (a pair among them).
const std::vector<std::vector<uint16_t>> &Marks() {
    static const std::vector<std::vector<uint16_t>> marks = [] {
        std::vector<std::vector<uint16_t>> m;
        for (const char *mark : {"&", "&#", "&#x", "&#X", ";", "<", ">", "\"", "'", "&;", "&#;", "&#x;"}) {
            m.push_back(fuzz::Units<uint16_t>(mark));
        }
        for (uint32_t value : {0u, 1u, 9u, 10u, 0xFFu, 0xD7FFu, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0xFFFFu, 0x10000u,
                               0x10FFFFu, 0x110000u}) {
            for (const char *form : {"&#%u;", "&#x%X;", "&#x%x;", "&#00%u;", "&#x00%X;"}) {
                char text[16];
                snprintf(text, sizeof text, form, value);
                m.push_back(fuzz::Units<uint16_t>(text));
                m.back().pop_back();
                m.push_back(fuzz::Units<uint16_t>(text));
            }
        }
        for (uint16_t unit : {0xE9, 0xA0, 0xFF, 0x100, 0x3B1, 0x2665, 0xFFFD, 0xD83D, 0xDE00}) m.push_back({unit});
        m.push_back({0xD83D, 0xDE00});
        for (int32_t k = 0; k < kHtmlEntityCount; ++k) {
            std::vector<uint16_t> name = fuzz::Units<uint16_t>(HtmlEntityTable[k].name);
            name.insert(name.begin(), '&');
            m.push_back(name);
            name.push_back(';');
            m.push_back(name);
        }
        return m;
    }();
    return marks;
}

// The text as units in the processor's order, which is how the host's UTF-16 holds them.
std::string UnitBytes(const std::vector<uint16_t> &units) {
    return std::string(reinterpret_cast<const char *>(units.data()), 2 * units.size());
}

}  // namespace

// A first byte of kShapedText makes the rest a shaped text of units (see fuzz::Shaped),
// read by every function as UTF-16; tag removal and the readiness test read it as UTF-8.
constexpr uint8_t kShapedText = 0xA5;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Bind();
    fuzz::Input in(data, size);
    const bool shaped = size > 0 && data[0] == kShapedText;
    if (shaped) in.Byte();
    const uint8_t shape = in.Byte();
    uint32_t tag = shape & 0x80 ? kTags[(shape & 7) % 7] : EncodingUTF8;
    const uint32_t replacementTag = kTags[(shape >> 3 & 7) % 7];
    const std::string replacement = in.Text(4);
    std::string text, units;
    if (shaped) {
        static const std::vector<uint16_t> filler = fuzz::Units<uint16_t>("plain text, a b c d e f 0 1 2 3 ");
        units = UnitBytes(fuzz::Shaped(in, Marks(), filler));
        text = units;
        tag = EncodingUTF16;
    } else {
        text = in.Rest();
        units = text;
    }
    Encoder(text, tag);
    Readers(text, tag, replacement, replacementTag, shape & 0x40);
    Passes(units, static_cast<int32_t>(replacement.size()) * 16);
    // The first block the coders start with, where the fast forms work in whole blocks
    // from the first unit on.
    Passes(units, static_cast<int32_t>(units.size()) + 4096);
    // Tag removal from the registered functions' first block, and from one that must grow.
    const std::string bytes = shaped ? HostUtf8(text, tag) : text;
    // UTF-16 is never HTML-ready, so the scan sees a shaped text only as UTF-8.
    if (shaped) Ready(bytes, EncodingUTF8);
    for (const std::string &with : {std::string(), replacement}) {
        Strips(bytes, with, static_cast<int32_t>(bytes.size()) + 10);
        Strips(bytes, with, static_cast<int32_t>(bytes.size() / 4));
    }
    fuzz::CheckNothingLeft(0);
    return 0;
}
