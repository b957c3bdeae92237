// Reading HTML character references back into characters: named ones from the entity
// table, decimal and hexadecimal ones. Anything that is not a reference in the narrow
// form below stays in the text unit for unit, mark-up included. The plain pass here
// states the behaviour a unit at a time; html/entity_decode_forms.h holds what it
// shares with the faster forms in word/, sse2/ and avx2/.
#include "frame/buffers.h"
#include "frame/host.h"
#include "html/entity_decode_forms.h"
#include "html/entity_table.h"
#include "html/html.h"
#include "html/utf16_pass.h"

void DecodeUnitsPlain(const unsigned char *data, int32_t n, Utf16Buffer *buffer) {
    const auto put = [buffer](uint16_t unit) { Utf16BufferAppendUnit(buffer, unit); };
    int32_t i = 0;
    while (i < n) {
        uint16_t c = UnitAt(data, i);
        if (c == '&') {
            i = DecodeAmpersandAt<HtmlEntityByName>(data, n, i, put);
        } else {
            put(c);
            ++i;
        }
    }
}

const Utf16Pass kEntityDecodePlain = DecodeUnitsPlain;

const Utf16Pass &DecodeUnitsFor(Isa isa) { return *KernelsFor(isa).decodeEntities; }

namespace {

// The output never has more units than the input, so the first block never grows; the
// bytes past the text (the widest step's reach, 128, and the buffer's margin) let the
// block steps run to its end.
int64_t DecodeFirstBlock(int64_t bytes) { return bytes + 160; }

}  // namespace

// Nil for nil or empty text, when the host cannot convert it, or when memory runs short;
// the result is UTF-8.
extern "C" HostString DecodingFromHTMLQLX(HostString s) {
    return RunUtf16Pass(s, (*Kernels().decodeEntities), DecodeFirstBlock);
}
