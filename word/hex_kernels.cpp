// The word form of hex encoding and decoding: eight digits or eight bytes go out in one
// store, built in memory order, for processors without a vector form here. Lines need
// byte shuffles to pay, so without them they are the plain ones.
#include <cstring>

#include "frame/hex_digits.h"
#include "frame/word.h"
#include "hex/hex_kernels.h"

namespace {

void WordEncode(char *out, const unsigned char *p, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        unsigned char digits[8];
        for (int k = 0; k < 4; ++k) WriteHexByte(digits + 2 * k, p[i + k]);
        memcpy(out + 2 * i, digits, 8);
    }
    kHexPlain.encode(out + 2 * i, p + i, n - i);
}

void WordDecode(unsigned char *out, const unsigned char *p, size_t m) {
    size_t k = 0;
    for (; k + 8 <= m; k += 8) {
        unsigned char bytes[8];
        kHexPlain.decode(bytes, p + 2 * k, 8);
        StoreWord(out + k, LoadWord(bytes));
    }
    kHexPlain.decode(out + k, p + 2 * k, m - k);
}

}  // namespace

const HexKernels kHexWord = {WordEncode, WordDecode, HexLinesPlain, HexKernels::Blocks::Copies, nullptr};
