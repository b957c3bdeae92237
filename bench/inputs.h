// The benchmark inputs: one long pool of bytes per kind, generated once, from which every
// timed input is a window. Windows of one benchmark never overlap, and together they span
// far more than the last-level cache, so no timed loop sees the same bytes twice while
// they could still be cached, and no branch predictor meets a pattern it has learnt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

enum class Kind : char {
    Text = 't',   // English prose with HTML mark-up, ASCII
    Mixed = 'm',  // prose in several scripts: accents, Greek, Cyrillic, CJK, emoji (UTF-8)
    Latin = 'l',  // Western European prose: ASCII with letters of ISO 8859-1 (UTF-8)
    Random = 'r', // uniformly random bytes
};

// The pool of a kind: long enough for kMinSpan bytes of windows of the largest size.
std::string_view Pool(Kind kind);

// Bytes a benchmark's windows span together, at the least.
constexpr size_t kMinSpan = size_t{64} << 20;  // twice the last-level cache here

// The largest window the suite asks for: the growth sweeps go to 64 MiB. A 32-bit
// process cannot hold such a row's inputs, copies and results beside the pools, so
// there they stop at 16 MiB, the table's largest.
constexpr size_t kLargestWindow = sizeof(void *) >= 8 ? size_t{64} << 20 : size_t{16} << 20;

// The k-th window of about size bytes. Text windows start and end on a character
// boundary, so they are well-formed UTF-8 when the pool is; a window may then be a few
// bytes shorter than size.
std::string_view Window(Kind kind, size_t size, size_t k);

// How many windows of size a benchmark takes: enough to span kMinSpan, at least 2 (and
// 2 empty ones for a size of 0).
size_t WindowCount(size_t size);

}  // namespace bench
