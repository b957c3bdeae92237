// ISO 8859-1 and Windows-1252: one decoder and one encoder over two constant tables, each
// giving the Unicode unit of every byte.
//
// Encoding a unit gives the lowest byte whose entry is that unit, so U+0000 becomes byte 0
// and never one of Windows-1252's undefined positions. Rather than search the table for
// every unit, the encoder reads an inverse built from the table at compile time and
// checked there against that search. A unit that no byte maps to is dropped without a
// trace; surrogate halves are among them, so a character above U+FFFF vanishes whole.
//
// The loops over the bytes or the units are a kernel family: the plain forms here state
// what the faster ones in word/, sse2/, avx2/ and altivec/ do.
//
// Both directions write a result of more than 512 bytes into a Memory Manager block of
// their own, and a shorter one on the stack. The decoder's block grows to 1025 bytes past
// the write position (the block reports its real size, which may be larger); the
// encoder's holds all it can write from the start.
#include <array>
#include <cstring>

#include "charsets/charsets.h"
#include "charsets/code_page_codec.h"
#include "frame/buffers.h"
#include "frame/result_scratch.h"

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

// The units from U+0100 up that a table's bytes hold, as the first and last of those
// below U+1000 and of the others; {0xFFFF, 0xFFFF} for a group that is empty, as no
// table holds U+FFFF.
struct SpecialRanges {
    uint16_t first, last, first2, last2;
};

constexpr SpecialRanges SpecialsOf(const CodeTable &table) {
    SpecialRanges r = {0xFFFF, 0, 0xFFFF, 0};
    for (uint16_t unit : table) {
        if (unit < 0x100) continue;
        uint16_t &first = unit < 0x1000 ? r.first : r.first2, &last = unit < 0x1000 ? r.last : r.last2;
        if (unit < first) first = unit;
        if (unit > last) last = unit;
    }
    if (r.first > r.last) r.first = r.last = 0xFFFF;
    if (r.first2 > r.last2) r.first2 = r.last2 = 0xFFFF;
    return r;
}

template <size_t Pages>
constexpr CodePage MakePage(const CodeTable &table, const InverseTable<Pages> &inverse) {
    CodePage page{};
    page.toUnicode = table.data();
    page.pageOf = inverse.pageOf;
    page.byteOf = inverse.byteOf;
    page.c1Identity = true;
    for (int i = 0; i < 32; ++i) {
        page.c1Low[i] = static_cast<uint8_t>(table[0x80 + i] & 0xFF);
        page.c1High[i] = static_cast<uint8_t>(table[0x80 + i] >> 8);
        page.c1Identity = page.c1Identity && table[0x80 + i] == 0x80 + i;
    }
    const SpecialRanges r = SpecialsOf(table);
    page.specialFirst = r.first;
    page.specialLast = r.last;
    page.specialFirst2 = r.first2;
    page.specialLast2 = r.last2;
    return page;
}

constexpr CodePage kLatin1 = MakePage(Latin1ToUnicode, kLatin1Inverse);
constexpr CodePage kCp1252 = MakePage(Cp1252ToUnicode, kCp1252Inverse);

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

// The shape the faster forms rely on (see CodePage): outside 0x80-0x9F every byte is its
// own unit and every such unit its own byte; 0x80-0x9F are their own units in both
// directions or in neither; and every other unit with a byte lies in the special ranges.
constexpr bool HasTheSharedShape(const CodeTable &table, const CodePage &page) {
    for (int b = 0; b < 256; ++b) {
        const bool c1 = b >= 0x80 && b < 0xA0;
        if (!c1 && (table[b] != b || ByteOf(page, static_cast<uint16_t>(b)) != b)) return false;
        if (c1 && ByteOf(page, static_cast<uint16_t>(b)) != (page.c1Identity ? b : -1)) return false;
        if (c1 && table[b] != (page.c1High[b - 0x80] << 8 | page.c1Low[b - 0x80])) return false;
    }
    for (int high = 1; high < 256; ++high) {
        if (page.pageOf[high] < 0) continue;
        for (int low = 0; low < 256; ++low) {
            const uint16_t unit = static_cast<uint16_t>(high << 8 | low);
            const bool special = (unit >= page.specialFirst && unit <= page.specialLast) ||
                                 (unit >= page.specialFirst2 && unit <= page.specialLast2);
            if (ByteOf(page, unit) >= 0 && !special) return false;
        }
    }
    return ByteOf(page, 0xFFFF) < 0;
}
static_assert(HasTheSharedShape(Latin1ToUnicode, kLatin1) && HasTheSharedShape(Cp1252ToUnicode, kCp1252),
              "the faster forms' view of the code pages");
static_assert(kLatin1.c1Identity && !kCp1252.c1Identity && kCp1252.specialFirst == 0x0152 &&
                  kCp1252.specialLast == 0x02DC && kCp1252.specialFirst2 == 0x2013 && kCp1252.specialLast2 == 0x2122,
              "Windows-1252's units beyond U+00FF");

// Stores the bytes' units in the block, as many at a time as it holds; false (the block
// gone) when it could not grow.
bool DecodeInto(Handle *block, int32_t *size, const unsigned char *bytes, int32_t n, const CodePage &page) {
    int32_t i = 0;
    while (i < n) {
        int64_t p = 2 * static_cast<int64_t>(i);
        if (!GrowBlock(block, size, p + 2, GrowthPast(2))) return false;
        int64_t fit = BlockRoom(*size, p, GrowthPast(2)) / 2;
        int32_t end = fit < n - i ? i + static_cast<int32_t>(fit) : n;
        HLock(*block);
        Kernels().codePages->decode(bytes + i, static_cast<size_t>(end - i), page, **block + p);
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
    if (2 * static_cast<size_t>(n) <= kShortResult) {
        // A short result on the stack (see frame/result_scratch.h).
        unsigned char units[kShortResult];
        Kernels().codePages->decode(HostStringData(s), static_cast<size_t>(n), page, reinterpret_cast<char *>(units));
        return MakeHostString(units, 2 * n, EncodingUTF16);
    }
    Handle block;
    int32_t size;
    if (!StartBlock(&block, &size, static_cast<int64_t>(n) + 1024)) return nullptr;
    if (!DecodeInto(&block, &size, HostStringData(s), n, page)) return nullptr;
    return FinishBlock(&block, &size, 2 * n, EncodingUTF16);
}

// Writes the byte of each whole unit of u that has one; an odd last byte is ignored, and
// the count written is returned. The block holds u's byte length, at least twice what can
// be written, so it never has to grow.
int32_t EncodeInto(Handle block, HostString u, const CodePage &page) {
    const unsigned char *units = HostStringData(u);
    int32_t count = HostStringLength(u) > 0 ? HostStringLength(u) / 2 : 0;  // a negative length holds no text
    HLock(block);
    int32_t p = static_cast<int32_t>(Kernels().codePages->encode(units, static_cast<size_t>(count), page, *block));
    HUnlock(block);
    return p;
}

// The text of s as code-page bytes tagged Unknown. Nil for nil or empty s, when the host
// cannot convert it, when memory is short, or when no character has a byte.
HostString Encode(HostString s, const CodePage &page) {
    if (HostStringLength(s) <= 0) return nullptr;
    HostString u = REALConvertString(s, EncodingUTF16);
    if (u == nullptr) return nullptr;
    if (HostStringLength(u) <= static_cast<int32_t>(kShortResult)) {
        char bytes[kShortResult];
        const int32_t count = HostStringLength(u) > 0 ? HostStringLength(u) / 2 : 0;
        const size_t written = Kernels().codePages->encode(HostStringData(u), static_cast<size_t>(count), page, bytes);
        REALUnlockString(u);
        return MakeHostString(bytes, static_cast<int32_t>(written), EncodingUnknown);
    }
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

const CodePageKernels kCodePagePlain = {PlainDecode, PlainEncode};

const CodePageKernels &CodePageKernelsFor(Isa isa) { return *KernelsFor(isa).codePages; }

const CodePage &CodePageOf(bool cp1252) { return cp1252 ? kCp1252 : kLatin1; }

extern "C" HostString EncodingToISO8859QLX(HostString s) { return Encode(s, kLatin1); }

extern "C" HostString DecodingFromISO8859QLX(HostString s) { return Decode(s, kLatin1); }

extern "C" HostString EncodingToCP1252QLX(HostString s) { return Encode(s, kCp1252); }

extern "C" HostString DecodingFromCP1252QLX(HostString s) { return Decode(s, kCp1252); }
