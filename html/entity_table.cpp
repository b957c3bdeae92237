// The entity table and its two look-ups. The table is kept in code order, so the look-up
// by code is a binary search over it; the look-up by name is a binary search over an
// index of the rows sorted by name, computed from the same table at compile time, so
// the two can never disagree.
#include "html/entity_table.h"

#include <cstddef>

// The 252 character entities of HTML 4.01 (its Latin-1, special and symbol sets) with the
// code points HTML 4.01 gives them, plus "apos" for the apostrophe. "lang" and "rang" keep
// their HTML 4.01 characters, U+2329 and U+232A.
// clang-format off
constexpr HtmlEntity HtmlEntityTable[kHtmlEntityCount + 1] = {
    {0x0022, "quot"}, {0x0026, "amp"}, {0x0027, "apos"}, {0x003C, "lt"}, {0x003E, "gt"}, {0x00A0, "nbsp"}, {0x00A1, "iexcl"}, {0x00A2, "cent"},  // 0
    {0x00A3, "pound"}, {0x00A4, "curren"}, {0x00A5, "yen"}, {0x00A6, "brvbar"}, {0x00A7, "sect"}, {0x00A8, "uml"}, {0x00A9, "copy"}, {0x00AA, "ordf"},  // 8
    {0x00AB, "laquo"}, {0x00AC, "not"}, {0x00AD, "shy"}, {0x00AE, "reg"}, {0x00AF, "macr"}, {0x00B0, "deg"}, {0x00B1, "plusmn"}, {0x00B2, "sup2"},  // 16
    {0x00B3, "sup3"}, {0x00B4, "acute"}, {0x00B5, "micro"}, {0x00B6, "para"}, {0x00B7, "middot"}, {0x00B8, "cedil"}, {0x00B9, "sup1"}, {0x00BA, "ordm"},  // 24
    {0x00BB, "raquo"}, {0x00BC, "frac14"}, {0x00BD, "frac12"}, {0x00BE, "frac34"}, {0x00BF, "iquest"}, {0x00C0, "Agrave"}, {0x00C1, "Aacute"}, {0x00C2, "Acirc"},  // 32
    {0x00C3, "Atilde"}, {0x00C4, "Auml"}, {0x00C5, "Aring"}, {0x00C6, "AElig"}, {0x00C7, "Ccedil"}, {0x00C8, "Egrave"}, {0x00C9, "Eacute"}, {0x00CA, "Ecirc"},  // 40
    {0x00CB, "Euml"}, {0x00CC, "Igrave"}, {0x00CD, "Iacute"}, {0x00CE, "Icirc"}, {0x00CF, "Iuml"}, {0x00D0, "ETH"}, {0x00D1, "Ntilde"}, {0x00D2, "Ograve"},  // 48
    {0x00D3, "Oacute"}, {0x00D4, "Ocirc"}, {0x00D5, "Otilde"}, {0x00D6, "Ouml"}, {0x00D7, "times"}, {0x00D8, "Oslash"}, {0x00D9, "Ugrave"}, {0x00DA, "Uacute"},  // 56
    {0x00DB, "Ucirc"}, {0x00DC, "Uuml"}, {0x00DD, "Yacute"}, {0x00DE, "THORN"}, {0x00DF, "szlig"}, {0x00E0, "agrave"}, {0x00E1, "aacute"}, {0x00E2, "acirc"},  // 64
    {0x00E3, "atilde"}, {0x00E4, "auml"}, {0x00E5, "aring"}, {0x00E6, "aelig"}, {0x00E7, "ccedil"}, {0x00E8, "egrave"}, {0x00E9, "eacute"}, {0x00EA, "ecirc"},  // 72
    {0x00EB, "euml"}, {0x00EC, "igrave"}, {0x00ED, "iacute"}, {0x00EE, "icirc"}, {0x00EF, "iuml"}, {0x00F0, "eth"}, {0x00F1, "ntilde"}, {0x00F2, "ograve"},  // 80
    {0x00F3, "oacute"}, {0x00F4, "ocirc"}, {0x00F5, "otilde"}, {0x00F6, "ouml"}, {0x00F7, "divide"}, {0x00F8, "oslash"}, {0x00F9, "ugrave"}, {0x00FA, "uacute"},  // 88
    {0x00FB, "ucirc"}, {0x00FC, "uuml"}, {0x00FD, "yacute"}, {0x00FE, "thorn"}, {0x00FF, "yuml"}, {0x0152, "OElig"}, {0x0153, "oelig"}, {0x0160, "Scaron"},  // 96
    {0x0161, "scaron"}, {0x0178, "Yuml"}, {0x0192, "fnof"}, {0x02C6, "circ"}, {0x02DC, "tilde"}, {0x0391, "Alpha"}, {0x0392, "Beta"}, {0x0393, "Gamma"},  // 104
    {0x0394, "Delta"}, {0x0395, "Epsilon"}, {0x0396, "Zeta"}, {0x0397, "Eta"}, {0x0398, "Theta"}, {0x0399, "Iota"}, {0x039A, "Kappa"}, {0x039B, "Lambda"},  // 112
    {0x039C, "Mu"}, {0x039D, "Nu"}, {0x039E, "Xi"}, {0x039F, "Omicron"}, {0x03A0, "Pi"}, {0x03A1, "Rho"}, {0x03A3, "Sigma"}, {0x03A4, "Tau"},  // 120
    {0x03A5, "Upsilon"}, {0x03A6, "Phi"}, {0x03A7, "Chi"}, {0x03A8, "Psi"}, {0x03A9, "Omega"}, {0x03B1, "alpha"}, {0x03B2, "beta"}, {0x03B3, "gamma"},  // 128
    {0x03B4, "delta"}, {0x03B5, "epsilon"}, {0x03B6, "zeta"}, {0x03B7, "eta"}, {0x03B8, "theta"}, {0x03B9, "iota"}, {0x03BA, "kappa"}, {0x03BB, "lambda"},  // 136
    {0x03BC, "mu"}, {0x03BD, "nu"}, {0x03BE, "xi"}, {0x03BF, "omicron"}, {0x03C0, "pi"}, {0x03C1, "rho"}, {0x03C2, "sigmaf"}, {0x03C3, "sigma"},  // 144
    {0x03C4, "tau"}, {0x03C5, "upsilon"}, {0x03C6, "phi"}, {0x03C7, "chi"}, {0x03C8, "psi"}, {0x03C9, "omega"}, {0x03D1, "thetasym"}, {0x03D2, "upsih"},  // 152
    {0x03D6, "piv"}, {0x2002, "ensp"}, {0x2003, "emsp"}, {0x2009, "thinsp"}, {0x200C, "zwnj"}, {0x200D, "zwj"}, {0x200E, "lrm"}, {0x200F, "rlm"},  // 160
    {0x2013, "ndash"}, {0x2014, "mdash"}, {0x2018, "lsquo"}, {0x2019, "rsquo"}, {0x201A, "sbquo"}, {0x201C, "ldquo"}, {0x201D, "rdquo"}, {0x201E, "bdquo"},  // 168
    {0x2020, "dagger"}, {0x2021, "Dagger"}, {0x2022, "bull"}, {0x2026, "hellip"}, {0x2030, "permil"}, {0x2032, "prime"}, {0x2033, "Prime"}, {0x2039, "lsaquo"},  // 176
    {0x203A, "rsaquo"}, {0x203E, "oline"}, {0x2044, "frasl"}, {0x20AC, "euro"}, {0x2111, "image"}, {0x2118, "weierp"}, {0x211C, "real"}, {0x2122, "trade"},  // 184
    {0x2135, "alefsym"}, {0x2190, "larr"}, {0x2191, "uarr"}, {0x2192, "rarr"}, {0x2193, "darr"}, {0x2194, "harr"}, {0x21B5, "crarr"}, {0x21D0, "lArr"},  // 192
    {0x21D1, "uArr"}, {0x21D2, "rArr"}, {0x21D3, "dArr"}, {0x21D4, "hArr"}, {0x2200, "forall"}, {0x2202, "part"}, {0x2203, "exist"}, {0x2205, "empty"},  // 200
    {0x2207, "nabla"}, {0x2208, "isin"}, {0x2209, "notin"}, {0x220B, "ni"}, {0x220F, "prod"}, {0x2211, "sum"}, {0x2212, "minus"}, {0x2217, "lowast"},  // 208
    {0x221A, "radic"}, {0x221D, "prop"}, {0x221E, "infin"}, {0x2220, "ang"}, {0x2227, "and"}, {0x2228, "or"}, {0x2229, "cap"}, {0x222A, "cup"},  // 216
    {0x222B, "int"}, {0x2234, "there4"}, {0x223C, "sim"}, {0x2245, "cong"}, {0x2248, "asymp"}, {0x2260, "ne"}, {0x2261, "equiv"}, {0x2264, "le"},  // 224
    {0x2265, "ge"}, {0x2282, "sub"}, {0x2283, "sup"}, {0x2284, "nsub"}, {0x2286, "sube"}, {0x2287, "supe"}, {0x2295, "oplus"}, {0x2297, "otimes"},  // 232
    {0x22A5, "perp"}, {0x22C5, "sdot"}, {0x2308, "lceil"}, {0x2309, "rceil"}, {0x230A, "lfloor"}, {0x230B, "rfloor"}, {0x2329, "lang"}, {0x232A, "rang"},  // 240
    {0x25CA, "loz"}, {0x2660, "spades"}, {0x2663, "clubs"}, {0x2665, "hearts"}, {0x2666, "diams"},  // 248
    {0, nullptr},
};
// clang-format on

namespace {

// Written as a constexpr loop so that the table's compile-time checks can call it. The name must
// not be null; RowsAreWellFormed tests for that before it calls here.
constexpr size_t NameLength(const char *name) {
    size_t n = 0;
    while (name[n] != '\0') ++n;
    return n;
}

// strcmp's order: by unsigned character value, a prefix before the longer name.
constexpr int CompareNames(const char *a, const char *b) {
    // The scan stops at the first difference or at the end of a. If b ends first, its zero differs
    // from a's character, so neither name is read past its end. "sup" against "sup2" stops at i =
    // 3 and gives 0 - 50, so "sup" comes first.
    size_t i = 0;
    while (a[i] != '\0' && a[i] == b[i]) ++i;
    return static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<int>(static_cast<unsigned char>(b[i]));
}

constexpr bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Checks at compile time what the look-ups take for granted: ascending codes for the binary
// search, and name lengths that the range tests on count and the 8-byte key can handle. A row
// added out of order stops the build.
constexpr bool RowsAreWellFormed() {
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        const HtmlEntity &row = HtmlEntityTable[i];
        // Must come before NameLength, which would read through a null name. A zero code is kept
        // for the terminating row.
        if (row.code == 0 || row.name == nullptr) return false;
        // The comparison is strict, so a repeated code is refused as well as a misplaced one.
        if (i > 0 && row.code <= HtmlEntityTable[i - 1].code) return false;
        size_t n = NameLength(row.name);
        // The look-ups by name turn away counts outside 2 to 8 without searching, so a name of any
        // other length could never be found. Eight is also the most characters a 64-bit key can
        // hold.
        if (n < 2 || n > 8) return false;
        for (size_t k = 0; k < n; ++k) {
            if (!IsNameCharacter(row.name[k])) return false;
        }
    }
    return HtmlEntityTable[kHtmlEntityCount].code == 0 && HtmlEntityTable[kHtmlEntityCount].name == nullptr;
}

static_assert(sizeof HtmlEntityTable / sizeof HtmlEntityTable[0] == kHtmlEntityCount + 1,
              "253 rows and the terminating row");
static_assert(RowsAreWellFormed(), "codes ascending, names of 2 to 8 letters or digits");

// A permutation of the row numbers 0 to 252, so that the table itself can stay in code order.
struct NameIndex {
    uint8_t row[kHtmlEntityCount];  // table rows in ascending order of name
};
static_assert(kHtmlEntityCount <= 256, "a row number fits in a byte");

// A heap sort, so that the compile-time cost stays at n log n comparisons.
constexpr void SiftDown(NameIndex &index, int32_t root, int32_t end) {
    // Positions from end onwards are outside the heap. Position root has its children at 2 * root
    // + 1 and 2 * root + 2, and the loop ends when not even the first of them is inside.
    while (2 * root + 1 < end) {
        int32_t child = 2 * root + 1;
        // Picks the child with the later name. The bounds test comes first because the last parent
        // may have one child only, and the position after it may hold an already sorted row.
        if (child + 1 < end &&
            CompareNames(HtmlEntityTable[index.row[child]].name, HtmlEntityTable[index.row[child + 1]].name) < 0) {
            ++child;
        }
        // Both subtrees were heaps before the call, so once root's name is not before its larger
        // child's, nothing below can be out of order.
        if (CompareNames(HtmlEntityTable[index.row[root]].name, HtmlEntityTable[index.row[child]].name) >= 0) return;
        uint8_t t = index.row[root];
        index.row[root] = index.row[child];
        index.row[child] = t;
        root = child;
    }
}

// Starts from the rows in code order, builds a heap with the latest name at position 0, then
// repeatedly moves that name to the end of a shrinking heap.
constexpr NameIndex SortedByName() {
    NameIndex index{};
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) index.row[i] = static_cast<uint8_t>(i);
    // Begins at the last position that has a child and works back to 0, so the subtrees are heaps
    // before their parent is sifted. With 253 rows that is position 125, whose children are 251
    // and 252.
    for (int32_t i = kHtmlEntityCount / 2 - 1; i >= 0; --i) SiftDown(index, i, kHtmlEntityCount);
    // Before each pass, positions after end hold the latest names in final order. The swap adds
    // one more to them, and the sift restores the heap in positions 0 to end - 1.
    for (int32_t end = kHtmlEntityCount - 1; end > 0; --end) {
        uint8_t t = index.row[0];
        index.row[0] = index.row[end];
        index.row[end] = t;
        SiftDown(index, 0, end);
    }
    return index;
}

constexpr NameIndex kByName = SortedByName();

// Comparing neighbours is enough, since the order is transitive. Two equal names would end up side
// by side and fail the strict test, so this proves both the sort and the uniqueness.
constexpr bool NamesStrictlyAscend(const NameIndex &index) {
    for (int32_t i = 1; i < kHtmlEntityCount; ++i) {
        if (CompareNames(HtmlEntityTable[index.row[i - 1]].name, HtmlEntityTable[index.row[i]].name) >= 0) return false;
    }
    return true;
}
static_assert(NamesStrictlyAscend(kByName), "names are unique");

// Text is mostly ASCII and Latin-1, so codes below 0x100 skip the search: for each, its
// row number plus 1, or 0 when no row has that code.
struct ByteIndex {
    uint8_t row[256];
};

// Stops at the first code of 0x100 or more, which relies on the rows being in code order. Codes
// without a row keep the 0 they were initialised with.
constexpr ByteIndex RowsOfBytes() {
    ByteIndex index{};
    for (int32_t i = 0; i < kHtmlEntityCount && HtmlEntityTable[i].code < 0x100; ++i) {
        index.row[HtmlEntityTable[i].code] = static_cast<uint8_t>(i + 1);
    }
    return index;
}

constexpr ByteIndex kByByte = RowsOfBytes();
// 0xFF is the largest code in this index, so its entry is the largest number stored: row 100 gives
// 101. Bounding that one entry bounds the others.
static_assert(kByByte.row[0xFF] != 0 && kByByte.row[0xFF] < 255, "the rows below 0x100 are numbered in a byte");

// The same order as CompareNames, with the units taken as numbers: a unit of 0 or one
// beyond ASCII simply sorts where its value puts it and matches no name.
int CompareUnits(const uint16_t *units, int32_t count, const char *name) {
    // The end of the units is tested before units[i] is read, because they are counted and need no
    // terminating zero. Units that run out together with the name are equal; units that run out
    // first sort before it, as "sup" does before "sup2".
    for (int32_t i = 0;; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (i == count) return c == 0 ? 0 : -1;
        if (c == 0) return 1;
        if (units[i] != c) return units[i] < c ? -1 : 1;
    }
}

}  // namespace

// Returns a pointer into the static table, or null when no row has the code. Code 0 gives null,
// not the terminating row, because its byte entry is 0.
const HtmlEntity *HtmlEntityByCode(uint32_t code) {
    if (code < 0x100) {
        uint8_t row = kByByte.row[code];
        return row != 0 ? &HtmlEntityTable[row - 1] : nullptr;
    }
    int32_t low = 0;
    int32_t high = kHtmlEntityCount;
    // Rows before low have smaller codes, and rows from high onwards have codes equal or greater.
    // The loop narrows this to the first row that is not smaller, without testing for equality on
    // the way.
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        if (HtmlEntityTable[mid].code < code) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // A code above the last row's 0x2666 leaves low at 253, so the bound is tested before the row
    // is compared.
    return low < kHtmlEntityCount && HtmlEntityTable[low].code == code ? &HtmlEntityTable[low] : nullptr;
}

// Takes the bare name, without '&' or ';'. Case matters: "dagger" and "Dagger" are different rows.
const HtmlEntity *HtmlEntityByName(const uint16_t *units, int32_t count) {
    if (count < 2 || count > 8) return nullptr;
    int32_t low = 0;
    int32_t high = kHtmlEntityCount;
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        // mid is a position in name order; kByName turns it into a row of the table.
        const HtmlEntity *row = &HtmlEntityTable[kByName.row[mid]];
        int order = CompareUnits(units, count, row->name);
        if (order == 0) return row;
        if (order > 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

namespace {

// Builds a two-step index: the high byte of a code picks a page, the low byte a cell holding row
// number plus 1. U+20AC is row 187 and the fifth page is that of 0x20, so rows[5][0xAC] is 188.
constexpr HtmlCodePages RowsByPage() {
    HtmlCodePages index{};
    int32_t pages = 0;
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        const uint32_t code = HtmlEntityTable[i].code;
        // Pages are numbered from 1 in order of first use. Page 0 is never filled, so a high byte
        // without names leads to cells that all read 0, and a reader needs no separate test for
        // it.
        if (index.page[code >> 8] == 0) index.page[code >> 8] = static_cast<uint8_t>(++pages);
        index.rows[index.page[code >> 8]][code & 0xFF] = static_cast<uint8_t>(i + 1);
    }
    return index;
}

// Counts the distinct high bytes independently of RowsByPage. A code above 0xFFFF would index
// outside seen, which constant evaluation rejects.
constexpr int32_t CountPages() {
    bool seen[256] = {};
    int32_t pages = 0;
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        if (!seen[HtmlEntityTable[i].code >> 8]) ++pages;
        seen[HtmlEntityTable[i].code >> 8] = true;
    }
    return pages;
}
static_assert(CountPages() == kHtmlNamedPages, "the named codes fill ten pages");

constexpr HtmlNameHash HashNames() {
    HtmlNameHash hash{};
    // An unused slot holds 0 and so leads to this row. Its count of -1 equals no name's length.
    hash.rows[0].count = -1;
    hash.rows[0].mask = 0xFFFF;
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        HtmlNameRow &row = hash.rows[i + 1];
        const char *name = HtmlEntityTable[i].name;
        int32_t k = 0;
        for (; name[k] != '\0'; ++k) {
            row.letters[k] = static_cast<unsigned char>(name[k]);
            // Packs the name with its first character in the lowest byte: "lt" becomes 0x746C.
            // Unused high bytes stay 0, which keeps a short name distinct from a longer one that
            // starts the same way.
            hash.keys[i + 1] |= static_cast<uint64_t>(static_cast<unsigned char>(name[k])) << (8 * k);
        }
        row.count = k;
        // Two bits for each letter, from the lowest up: a name of 4 letters gets 0xFF, one of 8
        // gets 0xFFFF.
        row.mask = k == 8 ? 0xFFFF : (1u << (2 * k)) - 1;
        row.code = HtmlEntityTable[i].code;
        // A second name falling in the same slot would silently replace the first here.
        // NamesHaveSlotsOfTheirOwn looks for exactly that afterwards.
        hash.slot[HtmlNameSlot(hash.keys[i + 1])] = static_cast<uint8_t>(i + 1);
    }
    return hash;
}

// Every name in a slot of its own.
constexpr bool NamesHaveSlotsOfTheirOwn(const HtmlNameHash &hash) {
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        // A name whose slot was overwritten finds the number of a later row here.
        if (hash.slot[HtmlNameSlot(hash.keys[i + 1])] != i + 1) return false;
    }
    return true;
}

// Writes each row's reference in full, such as "&lt;" with count 4. The entries are indexed by the
// plain row number, not row number plus 1, and have no terminator; count gives the length.
constexpr HtmlEntityUnitsTable ReferencesAsUnits() {
    HtmlEntityUnitsTable table{};
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) {
        HtmlEntityUnits &u = table.of[i];
        const char *name = HtmlEntityTable[i].name;
        int32_t n = 0;
        u.units[n++] = '&';
        for (int32_t k = 0; name[k] != '\0'; ++k) u.units[n++] = static_cast<unsigned char>(name[k]);
        u.units[n++] = ';';
        u.count = n;
    }
    return table;
}

// The encoder's rules, the one statement of them that every form uses: the first rule
// that applies decides. The apostrophe as '&#39;' (HTML 4.01 has no "apos"), a named
// character by its name, the rest of ASCII unchanged (control characters too). Every
// other code has no fixed text (count 0) and goes as a decimal reference.
constexpr HtmlEntityUnits EncoderTextOf(uint32_t c, const HtmlCodePages &pages, const HtmlEntityUnitsTable &references) {
    HtmlEntityUnits u{};
    // A code above 0xFFFF must not reach the page index, whose high-byte step covers 16 bits. No
    // row has such a code, so 0 is the right answer for it.
    const uint8_t row = c <= 0xFFFF ? pages.rows[pages.page[c >> 8]][c & 0xFF] : 0;
    // Has to precede the test on row, because the table has "apos" for this code and would give
    // "&apos;".
    if (c == '\'') {
        const char16_t byNumber[] = u"&#39;";
        // Copies the five visible characters and leaves out the literal's terminating zero.
        for (int32_t k = 0; k < 5; ++k) u.units[k] = byNumber[k];
        u.count = 5;
    } else if (row != 0) {
        // Has to precede the ASCII test: the quotation mark, '&', '<' and '>' are below 0x80 and
        // would otherwise pass through unchanged.
        u = references.of[row - 1];
    } else if (c < 0x80) {
        u.units[0] = static_cast<uint16_t>(c);
        u.count = 1;
    }
    return u;
}

// Indexed by row number plus 1, so a cell of HtmlCodePages can be used directly: entry 0 stays
// empty with count 0. Entry 3, for the apostrophe, holds "&#39;" and so differs from the reference
// table.
constexpr HtmlEncoderUnitsTable EncoderReferences(const HtmlCodePages &pages, const HtmlEntityUnitsTable &references) {
    HtmlEncoderUnitsTable table{};
    for (int32_t i = 0; i < kHtmlEntityCount; ++i) table.of[i + 1] = EncoderTextOf(HtmlEntityTable[i].code, pages, references);
    return table;
}

// Packs the encoder's texts into places of 16 bytes, with the characters first and the length in
// byte 15. The longest, '&' and ';' around 8 letters, takes 10 bytes, so the two never meet.
constexpr HtmlEncoderTextTable TextsByUnit(const HtmlCodePages &pages, const HtmlEntityUnitsTable &references) {
    HtmlEncoderTextTable table{};
    // Place 0 is left empty to stand for "no text": units skipped below keep offset 0, and the
    // length byte there is 0.
    int32_t places = 1;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const HtmlEntityUnits u = EncoderTextOf(c, pages, references);
        if (u.count == 0) continue;
        // Stores a byte offset, not a place number. The last of the 376 texts is at 16 * 376 =
        // 6016, well within 16 bits.
        table.at[c] = static_cast<uint16_t>(16 * places);
        for (int32_t k = 0; k < u.count; ++k) table.text[places][k] = static_cast<unsigned char>(u.units[k]);
        table.text[places][15] = static_cast<unsigned char>(u.count);
        ++places;
    }
    return table;
}

// Derived from EncoderTextOf so that it follows the same rules. It is false for the two quote
// characters, '&', '<' and '>', and true for the other ASCII codes, including 0.
constexpr HtmlEncoderAsciiSet StaysAsItIs(const HtmlCodePages &pages, const HtmlEntityUnitsTable &references) {
    HtmlEncoderAsciiSet set{};
    for (uint32_t c = 0; c < 0x80; ++c) {
        const HtmlEntityUnits u = EncoderTextOf(c, pages, references);
        set.has[c] = u.count == 1 && u.units[0] == c;
    }
    return set;
}

constexpr int32_t CountTexts(const HtmlEncoderTextTable &table) {
    int32_t n = 0;
    // A text has at least one character, so a nonzero length byte marks a used place.
    for (int32_t p = 0; p < kHtmlEncoderTexts; ++p) n += table.text[p][15] != 0;
    return n;
}

}  // namespace

// The order of these definitions matters: the pages and references are arguments in the constant
// expressions that follow, so they must be defined first.
constexpr HtmlCodePages HtmlEntityPages = RowsByPage();
constexpr HtmlEntityUnitsTable HtmlEntityReferences = ReferencesAsUnits();
constexpr HtmlEncoderUnitsTable HtmlEncoderReferences = EncoderReferences(HtmlEntityPages, HtmlEntityReferences);
constexpr HtmlEncoderAsciiSet HtmlEncoderStays = StaysAsItIs(HtmlEntityPages, HtmlEntityReferences);
constexpr HtmlNameHash HtmlEntityNames = HashNames();
static_assert(NamesHaveSlotsOfTheirOwn(HtmlEntityNames), "the multiplier leaves no two names in one slot");
constexpr HtmlEncoderTextTable HtmlEncoderTexts = TextsByUnit(HtmlEntityPages, HtmlEntityReferences);
// 128 ASCII units plus the 248 named characters beyond ASCII make 376 texts. With the empty place
// 0 they fill the array exactly.
static_assert(CountTexts(HtmlEncoderTexts) == kHtmlEncoderTexts - 1, "a text for each ASCII unit and each name");

namespace {

// Holds because TextsByUnit goes through the codes upwards and each ASCII unit has a text, so unit
// c gets place c + 1. 'A' is 65, so its text is at place 66, offset 1056. The length bound is
// checked for each as well.
constexpr bool AsciiTextsComeFirst(const HtmlEncoderTextTable &table) {
    for (uint32_t c = 0; c < 0x80; ++c) {
        if (table.at[c] != 16 * (c + 1) || table.text[c + 1][15] > kHtmlEncoderLongestAscii) return false;
    }
    return true;
}

}  // namespace

static_assert(AsciiTextsComeFirst(HtmlEncoderTexts), "the encoder's fast forms take an ASCII unit's text by its code");

// Gives a name the same 64-bit form as HashNames does, so the look-up works on one number instead
// of searching. The packing order here and there must stay the same.
const HtmlEntity *HtmlEntityByNameQuick(const uint16_t *units, int32_t count) {
    // Besides ruling out lengths no name has, this keeps the shift below at 56 or less; a ninth
    // unit would shift by 64, which is undefined.
    if (count < 2 || count > 8) return nullptr;
    uint64_t key = 0;
    for (int32_t k = 0; k < count; ++k) {
        // A zero would pack like a shorter name, and no name holds one or a unit beyond ASCII.
        if (units[k] == 0 || units[k] > 0x7F) return nullptr;
        // The test above keeps each unit within its own byte; a larger one would spill into the
        // bytes of the units after it.
        key |= static_cast<uint64_t>(units[k]) << (8 * k);
    }
    return HtmlEntityByKey(key);
}

// Works the text out from the two tables at each call and accepts any 32-bit code. One above
// 0xFFFF comes back with count 0.
HtmlEntityUnits HtmlEncoderText(uint32_t code) { return EncoderTextOf(code, HtmlEntityPages, HtmlEntityReferences); }
