// ISO 8859-1 and Windows-1252: one decoder and one encoder over two constant tables, each
// giving the Unicode unit of every byte.
//
// Encoding a unit gives the lowest byte whose entry is that unit, so U+0000 becomes byte 0
// and never one of Windows-1252's undefined positions. Rather than search the table for
// every unit, the encoder reads an inverse built from the table at compile time and
// checked there against that search. A unit that no byte maps to is dropped without a
// trace; surrogate halves are among them, so a character above U+FFFF vanishes whole.
//
// Both directions write into a Memory Manager block of their own. The decoder's grows to
// 1025 bytes past the write position (the block reports its real size, which may be
// larger); the encoder's holds all it can write from the start.
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charsets/charsets.h"
#include "charsets/code_page_codec.h"
#include "frame/buffers.h"

namespace {

using CodeTable = std::array<uint16_t, 256>;

constexpr CodeTable IdentityTable() {
    CodeTable table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<uint16_t>(b);
    return table;
}

// Windows-1252 0x80-0x9F from Unicode's CP1252.TXT; its five undefined positions
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) hold 0. Every other position is the identity.
// clang-format off
constexpr uint16_t kCp1252High[] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 0x98
};
// clang-format on
static_assert(sizeof kCp1252High / sizeof kCp1252High[0] == 32, "positions 0x80 to 0x9F");

constexpr CodeTable Cp1252Table() {
    CodeTable table = IdentityTable();
    for (int i = 0; i < 32; ++i) table[0x80 + i] = kCp1252High[i];
    return table;
}

constexpr CodeTable Latin1ToUnicode = IdentityTable();
constexpr CodeTable Cp1252ToUnicode = Cp1252Table();

// The inverse, two levels deep: a unit's high byte picks one of the pages that the table
// reaches, its low byte the byte within it. -1 means no byte.
template <size_t Pages>
struct InverseTable {
    int16_t pageOf[256];
    int16_t byteOf[Pages][256];
};

constexpr size_t CountPages(const CodeTable &table) {
    bool seen[256] = {};
    size_t pages = 0;
    for (uint16_t unit : table) {
        if (!seen[unit >> 8]) {
            seen[unit >> 8] = true;
            ++pages;
        }
    }
    return pages;
}

template <size_t Pages>
constexpr InverseTable<Pages> MakeInverse(const CodeTable &table) {
    InverseTable<Pages> inverse{};
    for (int16_t &page : inverse.pageOf) page = -1;
    for (auto &page : inverse.byteOf) {
        for (int16_t &byte : page) byte = -1;
    }
    int16_t pages = 0;
    for (int k = 0; k < 256; ++k) {
        int high = table[k] >> 8;
        if (inverse.pageOf[high] < 0) inverse.pageOf[high] = pages++;
        int16_t &byte = inverse.byteOf[inverse.pageOf[high]][table[k] & 0xFF];
        if (byte < 0) byte = static_cast<int16_t>(k);  // the first index holding the unit wins
    }
    return inverse;
}

constexpr auto kLatin1Inverse = MakeInverse<CountPages(Latin1ToUnicode)>(Latin1ToUnicode);
constexpr auto kCp1252Inverse = MakeInverse<CountPages(Cp1252ToUnicode)>(Cp1252ToUnicode);

struct CodePage {
    const uint16_t *toUnicode;  // 256 entries
    const int16_t *pageOf;      // 256 entries
    const int16_t (*byteOf)[256];
};

constexpr CodePage kLatin1 = {Latin1ToUnicode.data(), kLatin1Inverse.pageOf, kLatin1Inverse.byteOf};
constexpr CodePage kCp1252 = {Cp1252ToUnicode.data(), kCp1252Inverse.pageOf, kCp1252Inverse.byteOf};

// The byte of unit, or -1 when the code page has none.
constexpr int32_t ByteOf(const CodePage &page, uint16_t unit) {
    int16_t p = page.pageOf[unit >> 8];
    return p < 0 ? -1 : page.byteOf[p][unit & 0xFF];
}

// The inverse gives what a search for the first byte holding the unit gives, for all
// 65536 units: every answer is a byte that holds the unit (units outside the stored
// pages have none), and no byte holding a unit comes before its answer.
constexpr bool InverseMatchesSearch(const CodeTable &table, const CodePage &page) {
    for (int high = 0; high < 256; ++high) {
        if (page.pageOf[high] < 0) continue;
        for (int low = 0; low < 256; ++low) {
            uint16_t unit = static_cast<uint16_t>(high << 8 | low);
            int32_t byte = ByteOf(page, unit);
            if (byte >= 0 && table[byte] != unit) return false;
        }
    }
    for (int k = 0; k < 256; ++k) {
        int32_t byte = ByteOf(page, table[k]);
        if (byte < 0 || byte > k) return false;
    }
    return true;
}

static_assert(InverseMatchesSearch(Latin1ToUnicode, kLatin1), "ISO 8859-1 inverse");
static_assert(InverseMatchesSearch(Cp1252ToUnicode, kCp1252), "Windows-1252 inverse");
static_assert(ByteOf(kCp1252, 0x0000) == 0x00 && ByteOf(kCp1252, 0x20AC) == 0x80, "Windows-1252 inverse");
static_assert(ByteOf(kCp1252, 0x0081) < 0 && ByteOf(kLatin1, 0x0081) == 0x81, "U+0081");

// Growth to 1025 bytes past the write position, whatever the size of the write.
constexpr BlockGrowth GrowthPast(int32_t write) { return {0, 1025 - write}; }

// ASCII is itself in both tables, which the fast paths below rely on.
constexpr bool AsciiIsIdentity(const CodeTable &table) {
    for (int b = 0; b < 0x80; ++b) {
        if (table[b] != b) return false;
    }
    return true;
}
static_assert(AsciiIsIdentity(Latin1ToUnicode) && AsciiIsIdentity(Cp1252ToUnicode), "ASCII maps to itself");

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kUnitHighBits = 0xFF80FF80FF80FF80ULL;  // the same in either byte order

// Stores the bytes' units in the block, as many at a time as it holds; false (the block
// gone) when it could not grow.
bool DecodeInto(Handle *block, int32_t *size, const unsigned char *bytes, int32_t n, const uint16_t *toUnicode) {
    int32_t i = 0;
    while (i < n) {
        int64_t p = 2 * static_cast<int64_t>(i);
        if (!GrowBlock(block, size, p + 2, GrowthPast(2))) return false;
        int64_t fit = BlockRoom(*size, p, GrowthPast(2)) / 2;
        int32_t end = fit < n - i ? i + static_cast<int32_t>(fit) : n;
        HLock(*block);
        CodePageDecodeUnits(bytes + i, static_cast<size_t>(end - i), toUnicode, **block + p);
        i = end;
        HUnlock(*block);
    }
    return true;
}

// The bytes of s read as the code page, whatever s is tagged with, as a new UTF-8 string.
// Nil for nil or empty s, when memory is short, or when the UTF-16 form would not fit a
// host string.
HostString Decode(HostString s, const CodePage &page) {
    int32_t n = HostStringLength(s);
    if (n <= 0 || n > INT32_MAX / 2) return nullptr;
    Handle block;
    int32_t size;
    if (!StartBlock(&block, &size, static_cast<int64_t>(n) + 1024)) return nullptr;
    if (!DecodeInto(&block, &size, HostStringData(s), n, page.toUnicode)) return nullptr;
    return FinishBlock(&block, &size, 2 * n, EncodingUTF16);
}

// Writes the byte of each whole unit of u that has one; an odd last byte is ignored, and
// the count written is returned. The block holds u's byte length, at least twice what can
// be written, so it never has to grow.
int32_t EncodeInto(Handle block, HostString u, const CodePage &page) {
    const unsigned char *units = HostStringData(u);
    int32_t count = HostStringLength(u) > 0 ? HostStringLength(u) / 2 : 0;  // a negative length holds no text
    HLock(block);
    int32_t p = static_cast<int32_t>(
        CodePageEncodeUnits(units, static_cast<size_t>(count), page.pageOf, page.byteOf, *block));
    HUnlock(block);
    return p;
}

// The text of s as code-page bytes tagged Unknown. Nil for nil or empty s, when the host
// cannot convert it, when memory is short, or when no character has a byte.
HostString Encode(HostString s, const CodePage &page) {
    if (HostStringLength(s) <= 0) return nullptr;
    HostString u = REALConvertString(s, EncodingUTF16);
    if (u == nullptr) return nullptr;
    Handle block;
    int32_t size;
    if (!StartBlock(&block, &size, HostStringLength(u) > 0 ? HostStringLength(u) : 0)) {
        REALUnlockString(u);
        return nullptr;
    }
    int32_t written = EncodeInto(block, u, page);
    REALUnlockString(u);
    return FinishBlock(&block, &size, written, EncodingUnknown);
}

}  // namespace

void CodePageDecodeUnitsPlain(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out) {
    for (size_t i = 0; i < n; ++i, out += 2) memcpy(out, &toUnicode[bytes[i]], 2);
}

void CodePageDecodeUnitsWord(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out) {
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time are widened as they are; any other byte is looked up.
        for (; n - i >= 8; i += 8, out += 16) {
            uint64_t x;
            memcpy(&x, bytes + i, 8);
            if ((x & kHighBits) != 0) break;
            uint16_t units[8];
            for (int k = 0; k < 8; ++k) units[k] = bytes[i + k];
            memcpy(out, units, 16);
        }
        size_t stop = n - i < 8 ? n : i + 8;
        for (; i < stop; ++i, out += 2) memcpy(out, &toUnicode[bytes[i]], 2);
    }
}

size_t CodePageEncodeUnitsPlain(const unsigned char *units, size_t count, const int16_t *pageOf,
                                const int16_t (*byteOf)[256], char *out) {
    size_t p = 0;
    for (size_t i = 0; i < count; ++i) {
        uint16_t unit;
        memcpy(&unit, units + 2 * i, 2);
        int16_t page = pageOf[unit >> 8];
        int32_t byte = page < 0 ? -1 : byteOf[page][unit & 0xFF];
        if (byte >= 0) out[p++] = static_cast<char>(byte);
    }
    return p;
}

size_t CodePageEncodeUnitsWord(const unsigned char *units, size_t count, const int16_t *pageOf,
                               const int16_t (*byteOf)[256], char *out) {
    size_t p = 0, i = 0;
    while (i < count) {
        // Four ASCII units at a time are narrowed as they are.
        for (; count - i >= 4; i += 4, p += 4) {
            uint64_t x;
            memcpy(&x, units + 2 * i, 8);
            if ((x & kUnitHighBits) != 0) break;
            uint16_t u[4];
            memcpy(u, &x, 8);
            for (int k = 0; k < 4; ++k) out[p + k] = static_cast<char>(u[k]);
        }
        size_t stop = count - i < 4 ? count : i + 4;
        p += CodePageEncodeUnitsPlain(units + 2 * i, stop - i, pageOf, byteOf, out + p);
        i = stop;
    }
    return p;
}

#if defined(__SSE2__)
// The same sixteen bytes, or eight units, at a time; x86-64 is little-endian, as the
// units' interleaving with zero bytes assumes.
void CodePageDecodeUnitsSse2(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out) {
    // Which bytes a table leaves as they are, beyond ASCII: every one (ISO 8859-1), all
    // but 0x80-0x9F (Windows-1252), or not known; sixteen bytes that all stay as they
    // are go over widened, the others are looked up one by one.
    bool highSame = true, upperSame = true;
    for (int b = 0x80; b < 0x100; ++b) {
        bool same = toUnicode[b] == b;
        highSame = highSame && same;
        if (b >= 0xA0) upperSame = upperSame && same;
    }
    const __m128i zero = _mm_setzero_si128(), topThree = _mm_set1_epi8(static_cast<char>(0xE0)),
                  c1 = _mm_set1_epi8(static_cast<char>(0x80));
    size_t i = 0;
    while (i < n) {
        for (; n - i >= 16; i += 16, out += 32) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            int looked;
            if (highSame) {
                looked = 0;
            } else if (upperSame) {
                looked = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, topThree), c1));  // 0x80-0x9F
            } else {
                looked = _mm_movemask_epi8(v);
            }
            if (looked != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(v, zero));
        }
        size_t stop = n - i < 16 ? n : i + 16;
        for (; i < stop; ++i, out += 2) memcpy(out, &toUnicode[bytes[i]], 2);
    }
}

size_t CodePageEncodeUnitsSse2(const unsigned char *units, size_t count, const int16_t *pageOf,
                               const int16_t (*byteOf)[256], char *out) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
    size_t p = 0, i = 0;
    while (i < count) {
        for (; count - i >= 8; i += 8, p += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + 2 * i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + p), _mm_packus_epi16(v, v));
        }
        size_t stop = count - i < 8 ? count : i + 8;
        p += CodePageEncodeUnitsPlain(units + 2 * i, stop - i, pageOf, byteOf, out + p);
        i = stop;
    }
    return p;
}
#endif

void CodePageDecodeUnits(const unsigned char *bytes, size_t n, const uint16_t *toUnicode, char *out) {
#if defined(__SSE2__)
    CodePageDecodeUnitsSse2(bytes, n, toUnicode, out);
#else
    CodePageDecodeUnitsWord(bytes, n, toUnicode, out);
#endif
}

size_t CodePageEncodeUnits(const unsigned char *units, size_t count, const int16_t *pageOf,
                           const int16_t (*byteOf)[256], char *out) {
#if defined(__SSE2__)
    return CodePageEncodeUnitsSse2(units, count, pageOf, byteOf, out);
#else
    return CodePageEncodeUnitsWord(units, count, pageOf, byteOf, out);
#endif
}

const uint16_t *CodePageToUnicode(bool cp1252) { return cp1252 ? kCp1252.toUnicode : kLatin1.toUnicode; }
const int16_t *CodePagePageOf(bool cp1252) { return cp1252 ? kCp1252.pageOf : kLatin1.pageOf; }
const int16_t (*CodePageByteOf(bool cp1252))[256] { return cp1252 ? kCp1252.byteOf : kLatin1.byteOf; }

extern "C" HostString EncodingToISO8859QLX(HostString s) { return Encode(s, kLatin1); }

extern "C" HostString DecodingFromISO8859QLX(HostString s) { return Decode(s, kLatin1); }

extern "C" HostString EncodingToCP1252QLX(HostString s) { return Encode(s, kCp1252); }

extern "C" HostString DecodingFromCP1252QLX(HostString s) { return Decode(s, kCp1252); }
