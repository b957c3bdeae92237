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
