// The named character entities that the HTML encoder writes and the decoder reads, and
// the two look-ups over them. Internal to html/.
#pragma once

#include <cstdint>

struct HtmlEntity {
    uint16_t code;     // every named character lies in the Basic Multilingual Plane
    const char *name;  // without '&' and ';'; case is significant
};

constexpr int32_t kHtmlEntityCount = 253;

// The rows in ascending order of code, then one row of code 0 and a nil name. Codes and
// names are unique.
extern const HtmlEntity HtmlEntityTable[kHtmlEntityCount + 1];

// The row whose code is code, or nil.
const HtmlEntity *HtmlEntityByCode(uint32_t code);
// The row whose name is exactly the count units (compared as numbers, so a unit outside
// ASCII never matches), or nil.
const HtmlEntity *HtmlEntityByName(const uint16_t *units, int32_t count);

// The same two look-ups for the coders' fast forms, each answering exactly as the one
// above it: by code through a table of 256-code pages, by name through a hash of the
// name's units packed into a word.
inline const HtmlEntity *HtmlEntityByCodeQuick(uint32_t code);
const HtmlEntity *HtmlEntityByNameQuick(const uint16_t *units, int32_t count);
// The row whose name's letters, packed into a word with the first one lowest and zeros
// above the last, are key; nil for any other word.
inline const HtmlEntity *HtmlEntityByKey(uint64_t key);

// The encoder's writing of a row: '&', the name and ';' as code units, ready to copy.
struct HtmlEntityUnits {
    uint16_t units[10];  // the longest name has eight letters
    int32_t count;
};
// Row i of HtmlEntityTable as units, for i below kHtmlEntityCount.
inline const HtmlEntityUnits &HtmlEntityUnitsOf(const HtmlEntity *row);

// ---- Behind the inline look-ups -------------------------------------------------------
// Every named code lies in one of ten pages of 256 codes. For each page, its place in
// rows plus 1 (0 for the pages without a name); for each code of a named page, its row
// plus 1. Place 0 of rows stays empty for the pages without a name.
constexpr int32_t kHtmlNamedPages = 10;
struct HtmlCodePages {
    uint8_t page[256];
    uint8_t rows[kHtmlNamedPages + 1][256];
};
extern const HtmlCodePages HtmlEntityPages;

struct HtmlEntityUnitsTable {
    HtmlEntityUnits of[kHtmlEntityCount];
};
extern const HtmlEntityUnitsTable HtmlEntityReferences;

// The entity encoder's rules, in the one place every form of it takes them from: the
// fixed text the encoder writes for code, or a count of 0 for a code written as a decimal
// reference (of its own value, or of the code point of the surrogate pair it begins).
// The tables below are built from the same rules.
HtmlEntityUnits HtmlEncoderText(uint32_t code);

// What the encoder writes for each row plus 1, as the code pages give it: its fixed text,
// the row's reference but for the apostrophe's. Place 0 is no row.
struct HtmlEncoderUnitsTable {
    HtmlEntityUnits of[kHtmlEntityCount + 1];
};
extern const HtmlEncoderUnitsTable HtmlEncoderReferences;

// The row plus 1 of the named code, 0 for any other: the place of its text in
// HtmlEncoderReferences.
inline uint8_t HtmlEncoderRowOf(uint32_t code) {
    return code <= 0xFFFF ? HtmlEntityPages.rows[HtmlEntityPages.page[code >> 8]][code & 0xFF] : 0;
}

// The ASCII codes the encoder writes as themselves, which the fast forms' scans pass over.
struct HtmlEncoderAsciiSet {
    bool has[0x80];
};
extern const HtmlEncoderAsciiSet HtmlEncoderStays;

// What the encoder's whole-block form writes for each code unit with a fixed text, as
// ASCII bytes: every ASCII unit (itself, or its reference) and every named character
// (its reference, the apostrophe's by number). For each code of the Basic Multilingual
// Plane, the offset of its text in text, 0 for a code written as a decimal reference,
// whose place holds no text. A text has at most ten bytes, then zeros; its last byte is
// its length. The ASCII units' texts come first, in order: unit c's is at place c + 1;
// none is longer than kHtmlEncoderLongestAscii.
constexpr int32_t kHtmlEncoderLongestAscii = 6;  // "&quot;"
constexpr int32_t kHtmlEncoderTexts = 1 + (0x80 - 5) + kHtmlEntityCount;  // no text, the ASCII units that stay, the names
struct HtmlEncoderTextTable {
    uint16_t at[0x10000];
    unsigned char text[kHtmlEncoderTexts][16];
};
extern const HtmlEncoderTextTable HtmlEncoderTexts;

// Names by a perfect hash of their packed letters: every name has a slot of its own, so
// one row settles whether a word or a run of units is a name. The multiplier is one
// under which the 253 names meet in no slot (the table's builder asserts it). It came from
// a search over odd 64-bit multipliers, of which no record was kept; any other that
// passes the assertion serves. About one random odd multiplier in six million passes
// (253 names in 2048 slots), so a new search, should the names or the slots change, takes
// a loop over a random sequence of odd words tested as NamesHaveSlotsOfTheirOwn tests
// them, about a second of work.
constexpr int32_t kHtmlNameSlotBits = 11;
constexpr int32_t kHtmlNameSlots = 1 << kHtmlNameSlotBits;
constexpr uint64_t kHtmlNameMultiplier = 0xB4604275CC426E6BULL;

// A name as the units the decoder compares with.
struct alignas(32) HtmlNameRow {
    uint16_t letters[8];  // the name's letters as code units, zeros after the last
    uint32_t mask;        // two bits for each letter, where a compare of 16-bit lanes sets them
    int32_t count;        // letters; -1 for the row of the free slots, which nothing matches
    uint16_t code;
};

struct HtmlNameHash {
    uint8_t slot[kHtmlNameSlots];            // a row of rows; 0 for a free slot
    HtmlNameRow rows[kHtmlEntityCount + 1];  // row k + 1 is table row k
    uint64_t keys[kHtmlEntityCount + 1];     // each row's letters packed into a word, the first one lowest
};
extern const HtmlNameHash HtmlEntityNames;

constexpr uint32_t HtmlNameSlot(uint64_t key) {
    return static_cast<uint32_t>((key * kHtmlNameMultiplier) >> (64 - kHtmlNameSlotBits));
}

// The row of the only name that may pack into key; the row of the free slots when none.
inline const HtmlNameRow &HtmlNameRowOf(uint64_t key) {
    return HtmlEntityNames.rows[HtmlEntityNames.slot[HtmlNameSlot(key)]];
}

inline const HtmlEntity *HtmlEntityByKey(uint64_t key) {
    const uint8_t row = HtmlEntityNames.slot[HtmlNameSlot(key)];
    return row != 0 && HtmlEntityNames.keys[row] == key ? &HtmlEntityTable[row - 1] : nullptr;
}

inline const HtmlEntity *HtmlEntityByCodeQuick(uint32_t code) {
    if (code > 0xFFFF) return nullptr;
    const uint8_t row = HtmlEntityPages.rows[HtmlEntityPages.page[code >> 8]][code & 0xFF];
    return row != 0 ? &HtmlEntityTable[row - 1] : nullptr;
}

inline const HtmlEntityUnits &HtmlEntityUnitsOf(const HtmlEntity *row) {
    return HtmlEntityReferences.of[row - HtmlEntityTable];
}
