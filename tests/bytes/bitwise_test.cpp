#include <gtest/gtest.h>

#include <string>

#include "tests/harness.h"
#include "tests/reference/bytes.h"

using namespace rbtest::calls;

namespace {

const char *const kFunctions[] = {"StringANDQLX", "StringORQLX", "StringXORQLX"};

// Bytes that differ at every position and cover the high half, so a byte taken from the
// wrong place of b shows.
std::string Pattern(size_t n, unsigned seed) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 37 + seed * 101 + (i >> 3)) & 0xFF));
    return s;
}

}  // namespace

// Every length of b picks one of the three ways of working (a repeated word for 1, 2 and
// 4, word beside word when b is at least as long as a, byte by byte otherwise); every
// length of a puts a different tail after the last whole word.
TEST(BitwiseQLX, AllThreeWaysEqualTheByteModel) {
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 100, 1001};
    for (int op = 0; op < 3; ++op) {
        for (size_t la : lengths) {
            for (size_t lb : lengths) {
                SCOPED_TRACE(std::string(kFunctions[op]) + " la=" + std::to_string(la) + " lb=" + std::to_string(lb));
                const std::string a = Pattern(la, 1), b = Pattern(lb, 2);
                rbtest::Result r = Call(kFunctions[op], {Bytes(a), Bytes(b)});
                const std::string expected = reference::Bitwise(static_cast<reference::Op>(op), a, b);
                ASSERT_EQ(r.isNil, expected.empty());
                if (r.isNil) continue;
                ASSERT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(expected));
                EXPECT_EQ(r.encoding, EncodingUnknown);
            }
        }
    }
}

TEST(BitwiseQLX, KnownCombinations) {
    struct Case {
        const char *name;
        const char *function;
        Arg a;
        Arg b;
        std::string expected;  // empty for nil
    };
    const Case cases[] = {
        {"XOR with a space flips case", "StringXORQLX", Text("abc"), Text(" "), "ABC"},
        {"OR with a space lowers case", "StringORQLX", Text("ABC"), Text(" "), "abc"},
        {"AND with DF raises case", "StringANDQLX", Text("abc"), Bytes("\xDF"), "ABC"},
        {"high bytes", "StringANDQLX", Bytes("\xF0"), Bytes("\x8F"), "\x80"},
        {"b of 3 repeats 0 1 2 0 1 2 0", "StringXORQLX", Bytes(std::string(7, '\0')), Text("xyz"), "xyzxyzx"},
        {"b of 2 over five bytes", "StringXORQLX", Bytes(std::string(5, '\0')), Text("xy"), "xyxyx"},
        {"longer b is cut", "StringXORQLX", Text("ab"), Text("ab\x7F"), std::string(2, '\0')},
        {"all zero result is not nil", "StringXORQLX", Text("abcdabcd"), Text("abcd"), std::string(8, '\0')},
        {"nil a", "StringXORQLX", Nil(), Text("a"), ""},
        {"nil b", "StringANDQLX", Text("a"), Nil(), ""},
        {"empty a", "StringORQLX", Text(""), Text("a"), ""},
        {"empty b", "StringXORQLX", Text("abc"), Text(""), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rbtest::Result r = Call(c.function, {c.a, c.b});
        EXPECT_EQ(r.isNil, c.expected.empty());
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(c.expected));
    }
}

TEST(BitwiseQLX, ResultIsBinaryWhateverTheInputsAreTagged) {
    for (const char *function : kFunctions) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Call(function, {Text("abcdef"), Text("xy")}).encoding, EncodingUnknown);
        EXPECT_EQ(Call(function, {Text("ab", EncodingUTF16), Text("\xC3\xA9", EncodingUTF16)}).encoding, EncodingUnknown);
    }
}

TEST(StringXORQLX, TwiceWithTheSameKeyGivesBackA) {
    const std::string a = Pattern(1000, 3);
    for (size_t lb : {1, 2, 3, 4, 7, 1000, 1003}) {
        SCOPED_TRACE(lb);
        const std::string key = Pattern(lb, 4);
        rbtest::Result once = Call("StringXORQLX", {Bytes(a), Bytes(key)});
        EXPECT_EQ(Call("StringXORQLX", {Bytes(once.bytes), Bytes(key)}).bytes, a);
    }
}
