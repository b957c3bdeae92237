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

// What the encoder writes for each row plus 1, as the code pages give it: the row's
// reference, but '&#39;' for the apostrophe, which HTML 4.01 does not name. Place 0 is no
// row.
struct HtmlEncoderUnitsTable {
    HtmlEntityUnits of[kHtmlEntityCount + 1];
};
extern const HtmlEncoderUnitsTable HtmlEncoderReferences;

// Names by a hash of their packed letters; open addressing with linear probing, at a
// quarter full.
constexpr int32_t kHtmlNameSlotBits = 10;
constexpr int32_t kHtmlNameSlots = 1 << kHtmlNameSlotBits;
struct HtmlNameHash {
    uint64_t key[kHtmlNameSlots];
    uint8_t row[kHtmlNameSlots];  // the row plus 1; 0 for an empty slot
};
extern const HtmlNameHash HtmlEntityNames;

constexpr uint32_t HtmlNameSlot(uint64_t key) {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kHtmlNameSlotBits));
}

inline const HtmlEntity *HtmlEntityByKey(uint64_t key) {
    for (uint32_t slot = HtmlNameSlot(key);; slot = (slot + 1) & (kHtmlNameSlots - 1)) {
        const uint8_t row = HtmlEntityNames.row[slot];
        if (row == 0) return nullptr;
        if (HtmlEntityNames.key[slot] == key) return &HtmlEntityTable[row - 1];
    }
}

inline const HtmlEntity *HtmlEntityByCodeQuick(uint32_t code) {
    if (code > 0xFFFF) return nullptr;
    const uint8_t row = HtmlEntityPages.rows[HtmlEntityPages.page[code >> 8]][code & 0xFF];
    return row != 0 ? &HtmlEntityTable[row - 1] : nullptr;
}

inline const HtmlEntityUnits &HtmlEntityUnitsOf(const HtmlEntity *row) {
    return HtmlEntityReferences.of[row - HtmlEntityTable];
}
