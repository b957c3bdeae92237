/*
 * Checks that joining strings keeps their bytes and order, and that clearing a string overwrites
 * the storage the host itself holds. The joining tests pass in descriptions of arguments and look
 * only at the result. The clearing tests make a host string first and pass that very string,
 * because the effect has to be read from it after the call. Whoever makes or retains a string here
 * must also release it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;

TEST(ConcatBinaryStringsQLX, JoinsTheBytesOfEveryFormInOrder) {
    struct Case {
        const char *name;
        std::initializer_list<rbtest::Arg> args;
        std::string expected;  // empty for nil
    };
    // Nil and empty parts add nothing, and the result is nil only when no bytes are left at all.
    // In the last case the UTF-16 unit of e acute stays two bytes wide and is followed by the
    // UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"two nils", {Nil(), Nil()}, ""},
        {"two empties", {Text(""), Text("")}, ""},
        {"two", {Text("ab"), Text("cd")}, "abcd"},
        {"nil skipped", {Text("ab"), Nil(), Text("cd")}, "abcd"},
        {"four, one empty", {Text("a"), Text(""), Text("b"), Text("c")}, "abc"},
        {"five", {Text("a"), Text("b"), Text("c"), Text("d"), Text("e")}, "abcde"},
        {"six", {Text("a"), Text("b"), Text("c"), Text("d"), Text("e"), Text("f")}, "abcdef"},
        {"six, only the last", {Nil(), Nil(), Nil(), Nil(), Nil(), Text("f")}, "f"},
        {"zero bytes survive", {Bytes(std::string("\0a", 2)), Bytes(std::string("\0", 1)), Bytes(std::string("b\0", 2))},
         std::string("\0a\0b\0", 5)},
        {"encodings are not converted", {Text("\xC3\xA9", EncodingUTF16), Text("\xC3\xA9")}, rbtest::Units16({0xE9}) + "\xC3\xA9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rbtest::Result r = Call("ConcatBinaryStringsQLX", c.args);
        EXPECT_EQ(r.isNil, c.expected.empty());
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(c.expected));
        // A nil result has no encoding to check.
        if (!r.isNil) {
            EXPECT_EQ(r.encoding, EncodingUnknown);
        }
    }
}

TEST(ConcatBinaryStringsQLX, LongPartsJoinWhole) {
    // Two of the parts are longer than 65535 bytes, so a length cut to 16 bits would show; the
    // whole is 165540 bytes.
    const std::string a(100000, 'a'), b(3, 'b'), c(65537, 'c');
    EXPECT_EQ(Call("ConcatBinaryStringsQLX", {Bytes(a), Bytes(b), Bytes(c)}).bytes, a + b + c);
}

TEST(ClearStringContentQLX, ZeroesTheHostsOwnStorageAndKeepsLengthAndEncoding) {
    // Five characters but six bytes, as e acute takes two; the length and the zeros checked below
    // count bytes.
    HostString s = devhost::NewString("h\xC3\xA9llo", EncodingUTF8);
    HostString same = s;
    devhost::Retain(same);  // another holder of the same string
    devhost::ClearJournal();
    rbtest::CallWith("ClearStringContentQLX", {devhost::Str(s)});
    // Looking up functions is allowed, any other entry in the journal fails the test.
    for (const auto &name : devhost::JournalNames()) EXPECT_EQ(name, "resolve") << "no host function is called";
    EXPECT_EQ(HostStringLength(s), 6);
    EXPECT_EQ(HostStringEncoding(s), EncodingUTF8);
    // Read through the second reference: the zeros must be visible to every holder, which would
    // not be so if the function had cleared a copy.
    EXPECT_EQ(devhost::Bytes(same), std::string(6, '\0'));
    devhost::Release(same);
    devhost::Release(s);
}

TEST(ClearStringContentQLX, NilAndEmptyAreLeftAlone) {
    // There is nothing to compare for nil; the call only has to return.
    Call("ClearStringContentQLX", {Nil()});
    HostString empty = devhost::NewString("", EncodingASCII);
    rbtest::CallWith("ClearStringContentQLX", {devhost::Str(empty)});
    EXPECT_EQ(HostStringLength(empty), 0);
    EXPECT_EQ(HostStringEncoding(empty), EncodingASCII);
    devhost::Release(empty);
}
