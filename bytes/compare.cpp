// Byte-wise comparison and occurrence counting. Both read the host's storage in place.
//
// Comparison reads the shorter string as if padded with zero bytes, so strings that
// differ only in trailing zeros are equal; the padding is implied, never read.
#include "bytes/bytes.h"
#include "bytes/compare_scan.h"
#include "bytes/count_scan.h"

namespace {

// A compare kernel's result, when not 0, as -1 or 1.
int32_t SignOfDifference(int difference) { return difference < 0 ? -1 : 1; }

bool AllZero(const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// -1, 0 or 1; every compare kernel compares as unsigned bytes.
int32_t CompareBytes(const unsigned char *a, int32_t la, const unsigned char *b, int32_t lb) {
    size_t common = static_cast<size_t>(la < lb ? la : lb);
    if (int c = common > 0 ? CompareWith(*Kernels().compare, a, b, common) : 0) return SignOfDifference(c);
    if (la > lb) return AllZero(a + common, static_cast<size_t>(la) - common) ? 0 : 1;
    if (lb > la) return AllZero(b + common, static_cast<size_t>(lb) - common) ? 0 : -1;
    return 0;
}

// A negative length holds no text, as everywhere else in the plug-in.
int32_t TextLength(HostString s) {
    int32_t n = HostStringLength(s);
    return n > 0 ? n : 0;
}

int32_t CompareHostStrings(HostString a, HostString b) {
    return CompareBytes(HostStringData(a), TextLength(a), HostStringData(b), TextLength(b));
}

}  // namespace

extern "C" int32_t StrCompBytesQLX(HostString a, HostString b) { return CompareHostStrings(a, b); }

// Strings of one encoding code compare byte for byte, even when the code is Unknown;
// only differing codes are brought to UTF-8 first. A nil argument, or one the host
// cannot convert, counts as empty.
extern "C" int32_t StrCompCharactersQLX(HostString a, HostString b) {
    if (HostStringEncoding(a) == HostStringEncoding(b)) return CompareHostStrings(a, b);
    HostString ua = a != nullptr ? REALConvertString(a, EncodingUTF8) : nullptr;
    HostString ub = b != nullptr ? REALConvertString(b, EncodingUTF8) : nullptr;
    int32_t result = CompareHostStrings(ua, ub);
    if (ua != nullptr) REALUnlockString(ua);
    if (ub != nullptr) REALUnlockString(ub);
    return result;
}

// Non-overlapping occurrences, as the plain scan in bytes/count_scan.cpp finds them; a nil
// or empty find gives 0.
extern "C" int32_t CountOccurancesQLX(HostString s, HostString find) {
    const int32_t lf = HostStringLength(find);
    const int32_t ls = HostStringLength(s);
    if (lf <= 0 || ls < lf) return 0;
    // At most ls / lf, which fits the result.
    return static_cast<int32_t>(CountOccurrences(*Kernels().count, HostStringData(s), static_cast<size_t>(ls), HostStringData(find),
                                                 static_cast<size_t>(lf)));
}
