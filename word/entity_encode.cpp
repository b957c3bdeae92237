// The entity encoder's word form: runs of units that stay as they are are found four at
// a time in a 64-bit word, whose lanes need no vector unit; the references between them
// are written as the vector forms write them mark by mark.
#include "frame/word.h"
#include "html/entity_encode_forms.h"
#include "html/utf16_pass.h"

#if defined(RBSTRINGS_HAVE_ALTIVEC)
#include "altivec/kernels.h"
#endif

namespace {

constexpr uint64_t kLaneHigh = 0x8000800080008000ULL;
constexpr uint64_t kLaneLow = 0x7FFF7FFF7FFF7FFFULL;
constexpr uint64_t RepeatUnit(uint16_t u) { return 0x0001000100010001ULL * u; }

// The high bit of each 16-bit lane that is zero, exactly (no borrow crosses lanes), so
// the same in either byte order.
inline uint64_t ZeroLanes(uint64_t v) { return ~(((v & kLaneLow) + kLaneLow) | v) & kLaneHigh; }

// The marked units pair up as in the readiness scan: 0x26 and 0x27 are one value with
// the low bit set, 0x3C and 0x3E one value with bit 1 set.
inline uint64_t WordNeedsWork(uint64_t w) {
    return (w & RepeatUnit(0xFF80)) | ZeroLanes(w ^ RepeatUnit(0x22)) | ZeroLanes((w | RepeatUnit(1)) ^ RepeatUnit(0x27)) |
           ZeroLanes((w | RepeatUnit(2)) ^ RepeatUnit(0x3E));
}

size_t ScanWord(const unsigned char *data, size_t i, size_t n) {
    while (i + 4 <= n && WordNeedsWork(LoadWord(data + 2 * i)) == 0) i += 4;
    return ScanPlain(data, i, n);
}

}  // namespace

const Utf16Pass kEntityEncodeWord = Utf16PassWith<CopyRunWith<ScanWord>, EncodeUnitsFromWith<PutDecimalReference>>;
#if defined(RBSTRINGS_HAVE_ALTIVEC)
// The word form with its runs found by the AltiVec scan, the one function built apart.
const Utf16Pass kEntityEncodeAltivec = Utf16PassWith<CopyRunWith<EntityEncodeScanAltivec>, EncodeUnitsFromWith<PutDecimalReference>>;
#endif
