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

inline const HtmlEntity *HtmlEntityByCodeQuick(uint32_t code) {
    if (code > 0xFFFF) return nullptr;
    const uint8_t row = HtmlEntityPages.rows[HtmlEntityPages.page[code >> 8]][code & 0xFF];
    return row != 0 ? &HtmlEntityTable[row - 1] : nullptr;
}

inline const HtmlEntityUnits &HtmlEntityUnitsOf(const HtmlEntity *row) {
    return HtmlEntityReferences.of[row - HtmlEntityTable];
}
