// Writing text for HTML: the entity encoder, and the test for text that needs none.
//
// The encoder works on the host's UTF-16 form of the text, so every character outside
// ASCII arrives as one unit, or as a surrogate pair, and leaves as one reference.
#include "frame/buffers.h"
#include "frame/host.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/ready_scan.h"
#include "html/utf16_pass.h"

namespace {

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Appends '&#', the decimal digits of value, ';'.
void AppendDecimalReference(Utf16Buffer *buffer, uint32_t value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char name[13];
    name[0] = '#';
    for (int k = 0; k < n; ++k) name[1 + k] = digits[n - 1 - k];
    name[1 + n] = '\0';
    Utf16BufferAppendEntity(buffer, name);
}

// The first rule that applies decides: the apostrophe as '&#39;' (HTML 4.01 has no
// "apos"), a named character by its name, the rest of ASCII unchanged (control
// characters too), everything else as a decimal reference. A surrogate pair is one
// reference of its code point, since HTML reads a reference to a surrogate as U+FFFD; a
// lone surrogate has no code point of its own and gets the reference of its unit's value,
// which at least the decoder here reads back.
void EncodeUnits(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = UnitAt(data, i);
        if (c == 0x0027) {
            Utf16BufferAppendEntity(buffer, "#39");
            continue;
        }
        const HtmlEntity *row = HtmlEntityByCode(c);
        if (row != nullptr) {
            Utf16BufferAppendEntity(buffer, row->name);
        } else if (c < 0x80) {
            Utf16BufferAppendUnit(buffer, static_cast<uint16_t>(c));
        } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(UnitAt(data, i + 1))) {
            uint32_t low = UnitAt(data, i + 1);
            AppendDecimalReference(buffer, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            AppendDecimalReference(buffer, c);
        }
    }
}

}  // namespace

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8 that holds only ASCII. The first block has room for the text and a
// moderate number of references before it must grow.
extern "C" HostString EncodingToHTMLQLX(HostString s) { return RunUtf16Pass(s, EncodeUnits); }

namespace {

bool PlainReady(const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == 0x22 || b == 0x26 || b == 0x27 || b == 0x3C || b == 0x3E || b >= 0x80) return false;
    }
    return true;
}

}  // namespace

const HtmlReadyKernels kHtmlReadyPlain = {PlainReady};

// True when the bytes can go into HTML as they stand: a nil string, or text in an
// encoding that agrees with ASCII below 0x80 and holds none of '"', '&', ''', '<', '>'
// nor any byte of 0x80 or above. Text in any other encoding is never ready, even empty.
extern "C" bool StringIsHTMLreadyQLX(HostString s) {
    if (s == nullptr) return true;
    uint32_t encoding = HostStringEncoding(s);
    if (encoding != EncodingMacRoman && encoding != EncodingWindowsLatin1 && encoding != EncodingASCII &&
        encoding != EncodingUTF8) {
        return false;
    }
    const int32_t length = HostStringLength(s);
    if (length <= 0) return true;
    static const HtmlReadyKernels &kernels = HtmlReadyKernelsFor(IsaBest());
    return kernels.ready(HostStringData(s), static_cast<size_t>(length));
}
