// Reading HTML character references back into characters: named ones from the entity
// table, decimal and hexadecimal ones. Anything that is not a reference in the narrow
// form below stays in the text unit for unit, mark-up included.
#include "frame/buffers.h"
#include "frame/hex_digits.h"
#include "frame/host.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/utf16_pass.h"

namespace {

// The reference text after '&' runs to the first ';' or to the end of the text, and is a
// reference only with 1 to 8 units: enough for the longest table name ("thetasym") and
// for '&#1114111;' and '&#x10FFFF;'. Nothing longer is ever scanned for its ';'.
constexpr int32_t kMaxReferenceText = 8;
// The longest numeric reference text whose units after the digits are dropped.
constexpr int32_t kMaxLooseNumeric = 6;

// A digit of the base, 10 or 16; -1 for any other unit.
int32_t DigitValue(uint16_t unit, int32_t base) {
    int32_t d = HexDigitValue(unit);
    return d < base ? d : -1;
}

// A numeric reference text: '#' then decimal digits, or '#x' (lower case only) then hex
// digits. Reading stops at the first unit that is neither a digit nor '-', and the rest
// is ignored ('&#65abc;' is 'A'). A '-' anywhere among the digits, no digit at all, or a
// value of 0 makes it no reference; so does a value beyond U+10FFFF. A value that is a
// surrogate is taken as that one unit, so that pairs written as two references still
// join into their character.
//
// Dropping the units after the digits is kept to a short reference text closed by ';'.
// Without the ';' (at the end of the text) or in a longer text, whatever follows the
// digits is more likely ordinary text than a reference's tail ('price &#163 ok',
// '&#65 &amp;'), so there the digits must fill the reference text.
bool DecodeNumeric(const uint16_t *r, int32_t count, bool digitsAlone, Utf16Buffer *buffer) {
    if (r[0] != '#') return false;
    int32_t base = 10;
    int32_t k = 1;
    if (count >= 2 && r[1] == 'x') {
        base = 16;
        k = 2;
    }
    int32_t value = 0;  // at most 7 digits, so it cannot overflow
    bool negative = false;
    for (; k < count; ++k) {
        int32_t d = DigitValue(r[k], base);
        if (d >= 0) {
            value = value * base + d;
        } else if (r[k] == '-') {
            negative = true;
        } else {
            break;
        }
    }
    if (digitsAlone && k < count) return false;
    if (negative || value <= 0 || value > 0x10FFFF) return false;
    if (value >= 0x10000) {
        value -= 0x10000;
        Utf16BufferAppendUnit(buffer, static_cast<uint16_t>(0xD800 + (value >> 10)));
        Utf16BufferAppendUnit(buffer, static_cast<uint16_t>(0xDC00 + (value & 0x3FF)));
    } else {
        Utf16BufferAppendUnit(buffer, static_cast<uint16_t>(value));
    }
    return true;
}

// Reads the '&' at i and what follows it; gives the position after what it took: past
// the reference it wrote, or past the '&' alone, which it wrote as itself, so that what
// follows is read again and may hold a reference.
int32_t DecodeAmpersandAt(const unsigned char *data, int32_t n, int32_t i, Utf16Buffer *buffer) {
    uint16_t r[kMaxReferenceText];
    int32_t count = 0;
    int32_t j = i + 1;
    while (j < n && count <= kMaxReferenceText) {
        uint16_t unit = UnitAt(data, j);
        if (unit == ';') break;
        if (count < kMaxReferenceText) r[count] = unit;
        ++count;
        ++j;
    }
    bool decoded = false;
    if (count >= 1 && count <= kMaxReferenceText) {
        const HtmlEntity *row = HtmlEntityByName(r, count);
        if (row != nullptr) {
            Utf16BufferAppendUnit(buffer, row->code);
            decoded = true;
        } else {
            const bool closed = j < n;
            decoded = DecodeNumeric(r, count, !closed || count > kMaxLooseNumeric, buffer);
        }
    }
    if (decoded) return j < n ? j + 1 : n;  // past the ';', or at the end without one
    Utf16BufferAppendUnit(buffer, '&');
    return i + 1;
}

}  // namespace

void DecodeUnitsPlain(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    int32_t i = 0;
    while (i < n) {
        uint16_t c = UnitAt(data, i);
        if (c == '&') {
            i = DecodeAmpersandAt(data, n, i, buffer);
        } else {
            Utf16BufferAppendUnit(buffer, c);
            ++i;
        }
    }
}

// The text between references goes over a run at a time.
void DecodeUnitsRuns(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    int32_t i = 0;
    while (i < n) {
        int32_t start = i;
        while (i < n && UnitAt(data, i) != '&') ++i;
        Utf16BufferAppendUnits(buffer, data + 2 * static_cast<size_t>(start), i - start);
        if (i < n) i = DecodeAmpersandAt(data, n, i, buffer);
    }
}

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8. The output never has more units than the input, so the first
// block never grows.
extern "C" HostString DecodingFromHTMLQLX(HostString s) { return RunUtf16Pass(s, DecodeUnitsRuns); }
