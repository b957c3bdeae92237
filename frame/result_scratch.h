// Where a function writes a result whose length it knows a bound for, before the host
// copies it into a string of its own. A short result goes on the stack: a block costs a
// call into the C library each way, more on a 32-bit processor than the work on a few
// bytes (a block past a few hundred bytes misses the library's per-thread cache there),
// and the host's copy is the only storage the result needs. A longer one takes a heap
// block, and nil when none can be had, so that a result is refused only where storage
// it needs is.
#pragma once

#include <cstddef>

#include "platform/heap.h"

// The most a result written on the stack may take, for every function that writes one
// there (with a Memory Manager block of its own past it, or a ResultScratch).
constexpr size_t kShortResult = 512;

class ResultScratch {
  public:
    explicit ResultScratch(size_t size)
        : bytes_(size <= kShortResult ? stack_ : static_cast<unsigned char *>(HeapAlloc(size))) {}
    ~ResultScratch() {
        if (bytes_ != stack_) HeapFree(bytes_);
    }
    ResultScratch(const ResultScratch &) = delete;
    ResultScratch &operator=(const ResultScratch &) = delete;

    // Nil when the heap block could not be had.
    unsigned char *bytes() const { return bytes_; }

  private:
    unsigned char stack_[kShortResult];
    unsigned char *bytes_;
};
