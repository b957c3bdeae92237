// The word form of the code-table loops: eight bytes, or four units, at a time in
// ordinary integers, for processors without a vector form here. A word of bytes outside
// 0x80-0x9F, or of units that are their own bytes, goes whole; any other goes through the
// plain loop.
#include <cstring>

#include "charsets/code_page_codec.h"
#include "frame/word.h"

namespace {

constexpr uint64_t kUnitLowBits = 0x0001000100010001ULL, kUnitTopBits = 0x8000800080008000ULL;

// Whether any unit of x is zero; each unit is tested whole, so either byte order holds.
constexpr bool AnyZeroUnit(uint64_t x) { return ((x - kUnitLowBits) & ~x & kUnitTopBits) != 0; }

void WordDecode(const unsigned char *bytes, size_t n, const CodePage &page, char *out) {
    size_t i = 0;
    for (; n - i >= 8; i += 8, out += 16) {
        const uint64_t x = LoadWord(bytes + i);
        // A byte of 0x80-0x9F is one whose top three bits are 100.
        if (page.c1Identity || SomeZeroByte((x & RepeatByte(0xE0)) ^ RepeatByte(0x80)) == 0) {
            uint16_t units[8];
            for (int k = 0; k < 8; ++k) units[k] = bytes[i + k];
            memcpy(out, units, 16);
        } else {
            PlainDecode(bytes + i, 8, page, out);
        }
    }
    PlainDecode(bytes + i, n - i, page, out);
}

size_t WordEncode(const unsigned char *units, size_t count, const CodePage &page, char *out) {
    size_t p = 0, i = 0;
    for (; count - i >= 4; i += 4) {
        const uint64_t x = LoadWord(units + 2 * i);
        // Four units below U+0100, none of them U+0080 to U+009F where those have no
        // byte, are their own bytes; the units are tested whole, in either byte order.
        const bool narrow = (x & 0xFF00FF00FF00FF00ULL) == 0 &&
                            (page.c1Identity || !AnyZeroUnit((x & 0xFFE0FFE0FFE0FFE0ULL) ^ 0x0080008000800080ULL));
        if (narrow) {
            uint16_t u[4];
            memcpy(u, &x, 8);
            for (int k = 0; k < 4; ++k) out[p + k] = static_cast<char>(u[k]);
            p += 4;
        } else {
            p += PlainEncode(units + 2 * i, 4, page, out + p);
        }
    }
    return p + PlainEncode(units + 2 * i, count - i, page, out + p);
}

}  // namespace

const CodePageKernels kCodePageWord = {WordDecode, WordEncode};
