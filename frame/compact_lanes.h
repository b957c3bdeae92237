// The step by which the vector coders drop the bytes or units they do not keep: for each
// set of kept lanes among eight (a bit each), the byte shuffle that gathers them to the
// front in order, and how many there are.
#pragma once

#include <cstdint>

struct CompactLanes {
    uint64_t shuffle[256];
    uint8_t count[256];
};

constexpr CompactLanes BuildCompactLanes() {
    CompactLanes t{};
    for (unsigned keep = 0; keep < 256; ++keep) {
        uint64_t shuffle = 0;
        unsigned k = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if ((keep >> b & 1) != 0) shuffle |= static_cast<uint64_t>(b) << (8 * k++);
        }
        t.shuffle[keep] = shuffle;
        t.count[keep] = static_cast<uint8_t>(k);
    }
    return t;
}

inline constexpr CompactLanes kCompactLanes = BuildCompactLanes();
static_assert(kCompactLanes.count[0xFF] == 8 && kCompactLanes.shuffle[0x06] == 0x0201 &&
                  kCompactLanes.shuffle[0x80] == 7,
              "compact lanes");

