// Address space by whole pages, through the system's own calls (mmap and mprotect, or
// VirtualAlloc and VirtualFree): a range is reserved inaccessible, and parts of it are
// opened for reading and writing and closed again, their storage given back and their
// addresses kept. The host's string records live in such ranges, and tests put guard
// pages after the text they hand the plug-in.
#pragma once

#include <cstddef>

namespace devhost::pages {

size_t PageBytes();
// bytes inaccessible, or nullptr when the address space is short.
void *Reserve(size_t bytes);
// Within a reserved range, on whole pages.
bool Open(void *at, size_t bytes);
void Close(void *at, size_t bytes);
// The whole range that Reserve gave.
void Release(void *base, size_t bytes);

}  // namespace devhost::pages
