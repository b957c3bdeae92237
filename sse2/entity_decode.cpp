// The entity decoder in SSE2: where the block surely has room, eight units at a time
// are stored as they are and each '&' among them is written over by what it decodes to,
// so that no run ends at a reference; a reference's text is read as one vector.
#include "html/entity_decode_forms.h"
#include "html/utf16_pass.h"

#if defined(RBSTRINGS_X86)
namespace {

RBSTRINGS_SSE2_BEGIN
// Units a block may read from its start: a reference of ten units begun by its last
// unit, and the eight stored after it.
constexpr size_t kBlockUnits = 7 + 10 + 8;
// Bytes a block may write from its start: no more units than it takes, and the eight
// stored after the last reference.
constexpr int64_t kBlockReach = 2 * (7 + 10) + 16;

// Decodes blocks of eight units from i while a block has its units and its reach unaided;
// gives where it stopped. A block ends past its eighth unit when a reference begun in it
// runs on.
size_t DecodeBlocksSse2(const unsigned char *data, size_t i, size_t n, Utf16Writer *w) {
    const auto step = [data](size_t at, unsigned char *&out) {
        return DecodeReferenceSse2(data, at, [&out](uint16_t unit) {
            memcpy(out, &unit, 2);
            out += 2;
        });
    };
    return Utf16BlocksSse2<Sse2Ampersands, kBlockUnits, kBlockReach>(data, i, n, w, step);
}
RBSTRINGS_SSE2_END

}  // namespace

const Utf16Pass kEntityDecodeSse2 =
    Utf16PassSse2With<CopyRunSse2With<Sse2Ampersands, ScanSse2>, DecodeAmpersandSse2, DecodeBlocksSse2>;
#endif
