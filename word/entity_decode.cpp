// The entity decoder a word at a time: the scan for the next '&' tests four units a
// step, and each reference is found by the table's hash rather than by its binary
// search. The AltiVec form is this one with its scan built apart.
#include "frame/word.h"
#include "html/entity_decode_forms.h"
#include "html/utf16_pass.h"

#if defined(RBSTRINGS_HAVE_ALTIVEC)
#include "altivec/kernels.h"
#endif

namespace {

// The high bit of each 16-bit lane that is zero, exactly, in either byte order.
inline uint64_t ZeroLanes(uint64_t v) {
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFULL;
    return ~(((v & kLow) + kLow) | v) & 0x8000800080008000ULL;
}

size_t ScanWord(const unsigned char *data, size_t i, size_t n) {
    while (i + 4 <= n && ZeroLanes(LoadWord(data + 2 * i) ^ 0x0026002600260026ULL) == 0) i += 4;
    return ScanPlain(data, i, n);
}

}  // namespace

const Utf16Pass kEntityDecodeWord = Utf16PassWith<CopyRunWith<ScanWord>, DecodeAmpersandWord>;
#if defined(RBSTRINGS_HAVE_ALTIVEC)
// The word form with its runs found by the AltiVec scan, the one function built apart.
const Utf16Pass kEntityDecodeAltivec = Utf16PassWith<CopyRunWith<EntityDecodeScanAltivec>, DecodeAmpersandWord>;
#endif
