// The test counters of the C heap and the Memory Manager stand-in.
#pragma once

#include <atomic>
#include <cstdint>

// Adds step to a test counter with a load and a store rather than a locked add: a locked
// add waits for every store before it, which cost a 32-bit call on a few bytes a fifth of
// its time. The count is exact while one thread at a time allocates, which is how every
// test that reads one runs; calls from several threads at once may lose a step of a
// count that nothing but a test reads, and still race on no memory.
inline void CountStep(std::atomic<int32_t> &counter, int32_t step) {
    counter.store(counter.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
}
