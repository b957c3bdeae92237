// The plug-in's C heap: calloc and free behind a counter, so that tests can make the
// n-th allocation fail and can see that every block was freed.
#pragma once

#include <cstddef>
#include <cstdint>

// Zero-filled, like calloc; nil when memory is short (or a test made it fail).
void *HeapCalloc(size_t count, size_t size);
// Not zero-filled, for a block that is written whole before it is read.
void *HeapAlloc(size_t size);
void HeapFree(void *block);  // nil is allowed

// For tests: the n-th allocation from now fails (1 = the next one); 0 fails none.
void HeapFailAt(int32_t n);
int32_t HeapLiveBlocks();
int32_t HeapRequests();  // allocations asked for since load
