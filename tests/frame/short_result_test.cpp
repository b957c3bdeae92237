// Results written on the stack before the host copies them, and the blocks taken past
// that: a short result needs no storage of the plug-in's own, so no refusal can make it
// nil; one byte past the stack, a refused block makes it nil, never something partial.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame/result_scratch.h"
#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

std::string RandomBytes(std::mt19937 &rng, size_t n, bool lineBreaks) {
    std::string s(n, '\0');
    for (char &c : s) {
        do {
            c = static_cast<char>(rng() & 0xFF);
        } while (!lineBreaks && (c == '\r' || c == '\n'));
    }
    return s;
}

struct Boundary {
    const char *function;
    size_t longestOnStack;  // the longest input whose result is written on the stack
};

}  // namespace

TEST(ShortResults, AreGivenUnderEveryRefusalAndNilOneBytePastTheStack) {
    const Boundary cases[] = {
        {"EncodingToURLQLX", (kShortResult - 10) / 3},
        {"DecodingFromURLQLX", kShortResult},
        {"DecodingFromQuotedPrintableQLX", kShortResult},
        {"EncodingToHexQLX", kShortResult / 2},
        {"DecodingFromHexQLX", 2 * kShortResult + 1},
    };
    const auto &probe = rbtest::Probe();
    std::mt19937 rng(7);
    for (const Boundary &c : cases) {
        for (size_t n : {c.longestOnStack - 1, c.longestOnStack, c.longestOnStack + 1}) {
            SCOPED_TRACE(std::string(c.function) + " of " + std::to_string(n) + " bytes");
            const std::string input = RandomBytes(rng, n, true);
            const Result normal = Call(c.function, {Bytes(input)});
            ASSERT_FALSE(normal.isNil);
            probe.heapFailAt(1);
            probe.memFailAt(1);
            const Result refused = Call(c.function, {Bytes(input)});
            probe.heapFailAt(0);
            probe.memFailAt(0);
            if (n <= c.longestOnStack) {
                EXPECT_FALSE(refused.isNil);
                EXPECT_EQ(refused.bytes, normal.bytes);
            } else {
                EXPECT_TRUE(refused.isNil);
            }
        }
    }
}

// Every length from nothing to past both the stack and the encoder's short first block,
// through the stack and the blocks alike: decoding gives back what was encoded.
TEST(ShortResults, RoundTripAtEverySmallLength) {
    std::mt19937 rng(11);
    for (size_t n = 0; n <= kShortResult + 64; ++n) {
        SCOPED_TRACE(n);
        const std::string input = RandomBytes(rng, n, false);
        const Result url = Call("EncodingToURLQLX", {Bytes(input)});
        const Result qp = Call("EncodingToQuotedPrintableQLX", {Bytes(input)});
        if (n == 0) {
            EXPECT_TRUE(url.isNil);
            EXPECT_TRUE(qp.isNil);
            continue;
        }
        EXPECT_EQ(Call("DecodingFromURLQLX", {Bytes(url.bytes)}).bytes, input);
        // The encoder ends every text with a soft line break, which the decoder drops.
        EXPECT_EQ(Call("DecodingFromQuotedPrintableQLX", {Bytes(qp.bytes)}).bytes, input);
    }
}
