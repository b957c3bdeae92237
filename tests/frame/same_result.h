// Holding a fast form to its plain twin by what it gives, not by what it asks the Memory
// Manager for: fast forms may grow their blocks in chunks of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/memory_manager.h"

namespace sameresult {

// What a form left in its buffer: the bytes, or a dead buffer; and how many requests it made.
struct Written {
    std::string bytes;
    bool dead;
    int32_t requests;
};

// run(failAt) calls a form with that request refused, counted from the call (0: none), and
// gives what it wrote. The fast form gives the twin's bytes; with any one of its requests
// refused it gives them still or nil, and nil only where the twin asked for more storage
// than it was given: a result that fit the first block is given whatever fails.
template <typename Run>
::testing::AssertionResult SameUnderEveryRefusal(const Written &plain, Run run) {
    const Written whole = run(0);
    if (whole.dead != plain.dead || whole.bytes != plain.bytes) {
        return ::testing::AssertionFailure() << (whole.dead ? "nil" : std::to_string(whole.bytes.size()) + " bytes")
                                             << ", the twin's " << plain.bytes.size();
    }
    for (int32_t failAt = 1; failAt <= whole.requests; ++failAt) {
        const Written refused = run(failAt);
        MemFailAt(0);
        if (refused.dead ? plain.requests == 0 : refused.bytes != plain.bytes) {
            return ::testing::AssertionFailure() << "request " << failAt << " refused: "
                                                 << (refused.dead ? "nil" : "other bytes");
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace sameresult
