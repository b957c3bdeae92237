/*
 * Calls the ASCII check and the non-printable replacement by name through the harness and compares
 * what comes back with a simple byte model or with values written out by hand. The sweeps over all
 * 256 byte values lean on the model in tests/reference, while the tables of known cases fix
 * results that do not depend on it. Arguments are left out in some calls to pin down the defaults.
 * Nil results and the encoding tag of the result are checked besides the bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/harness.h"
#include "tests/reference/bytes.h"

using namespace rbtest::calls;

TEST(IsASCIIStringQLX, EveryByteInEveryMode) {
    for (int mode = 0; mode < 3; ++mode) {
        for (unsigned c = 0; c < 256; ++c) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " byte " + std::to_string(c));
            // Built from a count and a character, so that byte 0 gives a string of length one and
            // not an empty one.
            const std::string alone(1, static_cast<char>(c));
            EXPECT_EQ(Call("IsASCIIStringQLX", {Bytes(alone), Int(mode)}).boolean, reference::IsAscii(alone, mode));
            // After bytes that pass, so the whole string is walked.
            EXPECT_EQ(Call("IsASCIIStringQLX", {Bytes("abc" + alone), Int(mode)}).boolean, reference::IsAscii(alone, mode));
            // Leaving the mode out must give the same answer as passing 0, so this is checked once
            // per byte, in the round for mode 0.
            if (mode == 0) {
                EXPECT_EQ(Call("IsASCIIStringQLX", {Bytes("abc" + alone)}).boolean, reference::IsAscii(alone, 0));
            }
        }
    }
}

TEST(IsASCIIStringQLX, KnownStrings) {
    struct Case {
        const char *name;
        rbtest::Arg s;
        int mode;
        bool expected;
    };
    // A mode outside 0 to 2 gives false even for plain letters. In mode 2 the two bytes C3 and A9
    // pass because both lie in 0x20 to 0xFF, whereas the line feed, 0x0A, lies below.
    const Case cases[] = {
        {"control bytes pass mode 0", Bytes(std::string("\0\x01", 2)), 0, true},
        {"tab fails mode 1", Text("a\tb"), 1, false},
        {"UTF-8 e acute passes mode 2", Text("\xC3\xA9"), 2, true},
        {"line feed fails mode 2", Text("a\n"), 2, false},
        {"mode 3", Text("abc"), 3, false},
        {"mode -1", Text("abc"), -1, false},
        {"mode INT32_MIN", Text("abc"), INT32_MIN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("IsASCIIStringQLX", {c.s, Int(c.mode)}).boolean, c.expected);
    }
}

// All 256 bytes at once, with each kind of replacement value: only its low 8 bits count.
TEST(ReplaceNonPrintableCharactersQLX, KeepsSpaceToDeleteAndReplacesTheRest) {
    const std::string all = rbtest::AllBytes();
    struct Case {
        const char *name;
        int32_t replacevalue;
        unsigned char byte;
    };
    // Worked values: 256 is 0x100 and leaves 0x00, -1 leaves 0xFF, and 0x141 leaves 0x41, the
    // letter A.
    const Case cases[] = {{"46", 46, '.'}, {"32", 32, ' '}, {"256", 256, 0x00},
                          {"-1", -1, 0xFF}, {"0x141", 0x141, 'A'}, {"0x80", 0x80, 0x80}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = reference::ReplaceNonPrintable(all, c.replacevalue);
        // The input is tagged UTF-8 on purpose: the result must carry the ASCII tag whatever came
        // in, even when the replacement is 0x80 or 0xFF.
        rbtest::Result r = Call("ReplaceNonPrintableCharactersQLX", {Bytes(all, EncodingUTF8), Int(c.replacevalue)});
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(expected));
        EXPECT_EQ(r.encoding, EncodingASCII);
    }
}

// The tab is one byte and gives one full stop; e acute is the two bytes C3 A9 and gives two. An
// empty text comes back as nil, just as nil does.
TEST(ReplaceNonPrintableCharactersQLX, DefaultIsAFullStopAndEachByteCountsAlone) {
    EXPECT_EQ(Call("ReplaceNonPrintableCharactersQLX", {Text("a\tb")}).bytes, "a.b");
    EXPECT_EQ(Call("ReplaceNonPrintableCharactersQLX", {Text("\xC3\xA9")}).bytes, "..");
    EXPECT_TRUE(Call("ReplaceNonPrintableCharactersQLX", {Nil()}).isNil);
    EXPECT_TRUE(Call("ReplaceNonPrintableCharactersQLX", {Text(""), Int(32)}).isNil);
}
