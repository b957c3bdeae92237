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

// Writes unit i, or the surrogate pair that starts there, and gives the number of units
// taken. The first rule that applies decides: the apostrophe as '&#39;' (HTML 4.01 has no
// "apos"), a named character by its name, the rest of ASCII unchanged (control
// characters too), everything else as a decimal reference. A surrogate pair is one
// reference of its code point, since HTML reads a reference to a surrogate as U+FFFD; a
// lone surrogate has no code point of its own and gets the reference of its unit's value,
// which at least the decoder here reads back.
int32_t EncodeUnitAt(const unsigned char *data, int32_t n, int32_t i, Utf16Buffer *buffer) {
    uint32_t c = UnitAt(data, i);
    if (c == 0x0027) {
        Utf16BufferAppendEntity(buffer, "#39");
        return 1;
    }
    const HtmlEntity *row = HtmlEntityByCode(c);
    if (row != nullptr) {
        Utf16BufferAppendEntity(buffer, row->name);
    } else if (c < 0x80) {
        Utf16BufferAppendUnit(buffer, static_cast<uint16_t>(c));
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(UnitAt(data, i + 1))) {
        uint32_t low = UnitAt(data, i + 1);
        AppendDecimalReference(buffer, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        return 2;
    } else {
        AppendDecimalReference(buffer, c);
    }
    return 1;
}

// The units that EncodeUnitAt writes as themselves: ASCII but the apostrophe and the
// characters with a name.
struct AsciiSet {
    bool has[0x80];
};

constexpr AsciiSet MakeStaysAsItIs() {
    AsciiSet set{};
    for (int c = 0; c < 0x80; ++c) set.has[c] = c != '"' && c != '&' && c != '\'' && c != '<' && c != '>';
    return set;
}

constexpr AsciiSet kStaysAsItIs = MakeStaysAsItIs();

inline bool StaysAsItIs(uint16_t c) { return c < 0x80 && kStaysAsItIs.has[c]; }

}  // namespace

void EncodeUnitsPlain(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    for (int32_t i = 0; i < n;) i += EncodeUnitAt(data, n, i, buffer);
}

// Most text is mostly ASCII: its runs go over whole, and only the unit that ends a run is
// written on its own.
void EncodeUnitsRuns(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    int32_t i = 0;
    while (i < n) {
        int32_t start = i;
        while (i < n && StaysAsItIs(UnitAt(data, i))) ++i;
        Utf16BufferAppendUnits(buffer, data + 2 * static_cast<size_t>(start), i - start);
        if (i < n) i += EncodeUnitAt(data, n, i, buffer);
    }
}

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8 that holds only ASCII. The first block has room for the text and a
// moderate number of references before it must grow.
extern "C" HostString EncodingToHTMLQLX(HostString s) { return RunUtf16Pass(s, EncodeUnitsRuns); }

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
    return IsaChosen<HtmlReadyKernels, HtmlReadyKernelsFor>().ready(HostStringData(s), static_cast<size_t>(length));
}
