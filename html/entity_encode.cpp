// Writing text for HTML: the entity encoder, and the test for text that needs none.
//
// The encoder works on the host's UTF-16 form of the text, so every character outside
// ASCII arrives as one unit, or as a surrogate pair, and leaves as one reference. This
// file holds the plain pass, which states the behaviour; the faster forms are in word/,
// sse2/ and avx2/, and what they share in html/entity_encode_forms.h.
#include "frame/buffers.h"
#include "frame/host.h"
#include "html/entity_encode_forms.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/ready_scan.h"
#include "html/utf16_pass.h"

namespace {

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
// taken: its fixed text where the encoder's rules give it one, else a decimal reference.
// A surrogate pair is one reference of its code point, since HTML reads a reference to a
// surrogate as U+FFFD; a lone surrogate has no code point of its own and gets the
// reference of its unit's value, which at least the decoder here reads back.
int32_t EncodeUnitAt(const unsigned char *data, int32_t n, int32_t i, Utf16Buffer *buffer) {
    const uint32_t c = UnitAt(data, i);
    const HtmlEntityUnits text = HtmlEncoderText(c);
    if (text.count > 0) {
        for (int32_t k = 0; k < text.count; ++k) Utf16BufferAppendUnit(buffer, text.units[k]);
        return 1;
    }
    size_t next;
    AppendDecimalReference(buffer, ReferenceValue(data, static_cast<size_t>(n), static_cast<size_t>(i), c, &next));
    return static_cast<int32_t>(next) - i;
}

}  // namespace

void EncodeUnitsPlain(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    for (int32_t i = 0; i < n;) i += EncodeUnitAt(data, n, i, buffer);
}

const Utf16Pass kEntityEncodePlain = EncodeUnitsPlain;

void RenewFirstBlock(Utf16Writer *w, int64_t bytes) {
    Utf16Buffer *b = w->buffer;
    if (b->count != 0 || b->block == nullptr || bytes <= b->capacity) return;
    Handle fresh;
    int32_t capacity;
    if (!StartBlock(&fresh, &capacity, bytes)) return;
    Utf16WriterUnlock(w);
    DisposeHandle(b->block);
    b->block = fresh;
    b->capacity = capacity;
    Utf16WriterLock(w);
}

const Utf16Pass &EncodeUnitsFor(Isa isa) { return *KernelsFor(isa).encodeEntities; }

namespace {

// Room for the text, a quarter more for the references of mark-up and English text, and
// a few dozen references more for a short text; text outside ASCII grows the block.
int64_t EncodeFirstBlock(int64_t bytes) { return bytes + bytes / 4 + 256; }

}  // namespace

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8 that holds only ASCII.
extern "C" HostString EncodingToHTMLQLX(HostString s) {
    return RunUtf16Pass(s, (*Kernels().encodeEntities), EncodeFirstBlock);
}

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
    return Kernels().htmlReady->ready(HostStringData(s), static_cast<size_t>(length));
}

