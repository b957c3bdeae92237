// Where the hex functions write a result before the host copies it into a string of its
// own. A short result goes on the stack: a heap block costs a call into the C library
// each way, more on a 32-bit processor than the work on a few bytes, and the host's copy
// is the only storage the result needs. A longer one takes a heap block, and nil when
// none can be had.
#pragma once

#include <cstddef>

#include "platform/heap.h"

class HexScratch {
  public:
    static constexpr size_t kOnStack = 512;

    explicit HexScratch(size_t size)
        : bytes_(size <= kOnStack ? stack_ : static_cast<unsigned char *>(HeapAlloc(size))) {}
    ~HexScratch() {
        if (bytes_ != stack_) HeapFree(bytes_);
    }
    HexScratch(const HexScratch &) = delete;
    HexScratch &operator=(const HexScratch &) = delete;

    // Nil when the heap block could not be had.
    unsigned char *bytes() const { return bytes_; }

  private:
    unsigned char stack_[kOnStack];
    unsigned char *bytes_;
};
