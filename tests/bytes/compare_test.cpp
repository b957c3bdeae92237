/*
 * Checks the byte comparison, the character comparison and the occurrence count, mostly through
 * tables of inputs with the exact result expected. Most calls go through the harness by name; the
 * last test calls the functions directly, because it needs a string record built by hand. Some
 * tests also read the host's journal to see which host functions ran, or make the host hide or
 * refuse its conversion. That host state is shared between tests, so a test clears the journal
 * before it looks and undoes its settings before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "bytes/bytes.h"
#include "devhost/devhost.h"
#include "tests/harness.h"
#include "tests/reference/bytes.h"

using namespace rbtest::calls;

namespace {

// One comparison and its result. The functions answer exactly -1, 0 or 1, so expected is compared
// for equality and not just for its sign.
struct CompareCase {
    const char *name;
    Arg a;
    Arg b;
    int32_t expected;
};

}  // namespace

// The shorter text counts as if it went on with zero bytes. So "a" equals "a" followed by 00, nil
// equals 00 00, and "ab" sorts before "abc" because 0 is less than the letter c.
TEST(StrCompBytesQLX, OrdersUnsignedBytesWithZeroPadding) {
    const CompareCase cases[] = {
        {"nil nil", Nil(), Nil(), 0},
        {"nil empty", Nil(), Text(""), 0},
        {"a nil", Text("a"), Nil(), 1},
        {"nil a", Nil(), Text("a"), -1},
        {"a b", Text("a"), Text("b"), -1},
        {"b a", Text("b"), Text("a"), 1},
        {"abc abd", Text("abc"), Text("abd"), -1},
        {"ab abc", Text("ab"), Text("abc"), -1},
        {"abc ab", Text("abc"), Text("ab"), 1},
        {"a z is -1, not the difference", Text("a"), Text("z"), -1},
        {"0x80 above z", Bytes("\x80"), Text("z"), 1},
        {"E9 against C3 A9", Bytes("\xE9"), Bytes("\xC3\xA9"), 1},
        {"trailing zero", Text("a"), Bytes(std::string("a\0", 2)), 0},
        {"nil against zeros", Nil(), Bytes(std::string("\0\0", 2)), 0},
        {"zeros against nil", Bytes(std::string("\0\0", 2)), Nil(), 0},
        {"a 00 b against a", Bytes(std::string("a\0b", 3)), Text("a"), 1},
        {"a against a 00 b", Text("a"), Bytes(std::string("a\0b", 3)), -1},
        // E9 00 (00 E9 on a big-endian processor) against C3 A9
        {"encodings ignored", Text("\xC3\xA9", EncodingUTF16), Text("\xC3\xA9"), rbtest::kLittleEndian ? 1 : -1},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("StrCompBytesQLX", {c.a, c.b}).integer, c.expected);
    }
}

// When both texts carry the same encoding, or one is nil, their bytes are compared as they stand.
// In the first case 80 is above 7F, so the second bytes no longer matter.
TEST(StrCompCharactersQLX, SameCodeComparesBytesWithoutTheHost) {
    const CompareCase cases[] = {
        {"high bytes", Bytes("\x80\x01", EncodingWindowsLatin1), Bytes("\x7F\xFF", EncodingWindowsLatin1), 1},
        {"unknown too", Bytes("\xE9", EncodingUnknown), Bytes("\xC3\xA9", EncodingUnknown), 1},
        {"nil against MacRoman", Nil(), Bytes("abc", EncodingMacRoman), -1},
        {"nil nil", Nil(), Nil(), 0},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the names read below come from this one call.
        devhost::ClearJournal();
        EXPECT_EQ(Call("StrCompCharactersQLX", {c.a, c.b}).integer, c.expected);
        for (const auto &name : devhost::JournalNames()) EXPECT_NE(name, "REALConvertString");
    }
}

// With different encodings both texts are compared as UTF-8. In the last case the Latin-1 bytes E9
// 74 E9 and the three UTF-32 units both become C3 A9 74 C3 A9, hence 0.
TEST(StrCompCharactersQLX, DifferentCodesCompareTheirUtf8Forms) {
    const CompareCase cases[] = {
        {"e acute in UTF-16 and UTF-8", Text("\xC3\xA9", EncodingUTF16), Bytes("\xC3\xA9", EncodingUTF8), 0},
        {"ASCII against UTF-8", Bytes("abc", EncodingASCII), Bytes("abd", EncodingUTF8), -1},
        {"nil against UTF-8", Nil(), Text("abc"), -1},
        {"Latin-1 against UTF-32", Text("\xC3\xA9t\xC3\xA9", EncodingWindowsLatin1), Text("\xC3\xA9t\xC3\xA9", EncodingUTF32), 0},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("StrCompCharactersQLX", {c.a, c.b}).integer, c.expected);
    }
    // The bytes differ, so the byte comparison does not find them equal.
    EXPECT_NE(Call("StrCompBytesQLX", {Text("\xC3\xA9", EncodingUTF16), Bytes("\xC3\xA9", EncodingUTF8)}).integer, 0);
}

TEST(StrCompCharactersQLX, ConvertsAThenBAndReleasesInThatOrder) {
    devhost::ClearJournal();
    Call("StrCompCharactersQLX", {Text("a", EncodingUTF16), Text("b", EncodingASCII)});
    std::vector<std::string> calls;
    // Other host calls are passed over, so only the order of conversions and unlocks counts: both
    // conversions have to be done before the first unlock.
    for (const auto &name : rbtest::HostCalls()) {
        if (name == "REALConvertString" || name == "REALUnlockString") calls.push_back(name);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"REALConvertString", "REALConvertString", "REALUnlockString",
                                               "REALUnlockString"}));
}

TEST(StrCompCharactersQLX, RefusedConversionCountsAsEmpty) {
    // Slots keep what they once found: start the plug-in again from empty slots, with
    // the conversion hidden from its first look-up.
    rbtest::RestartPlugin();
    // Must come after the restart and before the first call, which is when the function is looked
    // up.
    devhost::HideFunction("REALConvertString");
    // Without a conversion "abc" is read as empty, and empty equals nil; had its bytes been
    // compared the answer would be 1.
    EXPECT_EQ(Call("StrCompCharactersQLX", {Text("abc", EncodingUTF16), Nil()}).integer, 0);
    // The function has to be found again here, so that the next call meets a conversion that is
    // present but fails.
    devhost::ShowAllFunctions();
    devhost::SetConvertFails(true);
    EXPECT_EQ(Call("StrCompCharactersQLX", {Text("abc", EncodingUTF16), Text("abc")}).integer, 0);
    // The setting stays with the host until it is changed, and later tests need working
    // conversions.
    devhost::SetConvertFails(false);
}

// After a match the scan goes on behind it, not one byte further. In "ababab" the find "aba"
// matches at 0, the scan resumes at 3 with "bab", and the count stays 1. After a failed start it
// moves by one byte only, which is how "ab" is found in "aab".
TEST(CountOccurancesQLX, CountsNonOverlappingMatchesLeftToRight) {
    struct Case {
        const char *name;
        Arg s;
        Arg find;
        int32_t expected;
    };
    const Case cases[] = {
        {"aaaa aa", Text("aaaa"), Text("aa"), 2},
        {"aaa aa", Text("aaa"), Text("aa"), 1},
        {"ababab aba", Text("ababab"), Text("aba"), 1},
        {"aab ab", Text("aab"), Text("ab"), 1},
        {"abab ab", Text("abab"), Text("ab"), 2},
        {"case counts", Text("ABC"), Text("abc"), 0},
        {"find longer", Text("abc"), Text("abcd"), 0},
        {"match at the end", Text("abc"), Text("abc"), 1},
        {"nil find", Text("abc"), Nil(), 0},
        {"empty find", Text("abc"), Text(""), 0},
        {"nil s", Nil(), Text("a"), 0},
        {"empty s, zero byte", Text(""), Bytes(std::string("\0", 1)), 0},
        {"zero byte", Bytes(std::string("a\0a", 3)), Bytes(std::string("\0", 1)), 1},
        {"single byte", Text("banana"), Text("a"), 3},
        {"high bytes", Bytes("\xFF\xFE\xFF\xFE\xFF"), Bytes("\xFF\xFE"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("CountOccurancesQLX", {c.s, c.find}).integer, c.expected);
    }
}

// The count against the plain scan it must equal, over every pair drawn from a small
// alphabet, where overlaps and partial matches are dense.
TEST(CountOccurancesQLX, EqualsTheByteByByteScan) {
    std::vector<std::string> texts = {""};
    // The list grows while it is walked, so it is indexed: push_back may move the storage and
    // would invalidate an iterator. Each text shorter than 7 adds two longer ones, which gives all
    // texts over a and b up to length 7, 1 + 2 + 4 up to 128, or 255 in all.
    for (size_t i = 0; i < texts.size() && texts.size() < 2000; ++i) {
        if (texts[i].size() < 7) {
            texts.push_back(texts[i] + "a");
            texts.push_back(texts[i] + "b");
        }
    }
    for (const char *f : {"a", "aa", "ab", "aba", "abab", "baab", "aaa"}) {
        for (const std::string &s : texts) {
            ASSERT_EQ(Call("CountOccurancesQLX", {Text(s), Text(f)}).integer, reference::Count(s, f)) << s << " / " << f;
        }
    }
    // 1048576 letters hold 349525 whole groups of three, with one letter left over that must not
    // count.
    const std::string big(1 << 20, 'a');
    EXPECT_EQ(Call("CountOccurancesQLX", {Text(big), Text("aaa")}).integer, (1 << 20) / 3);
}

// A record whose length is negative holds no text: both comparisons read it as empty and
// read none of its storage, whose bytes here would order it after everything.
TEST(CompareAndCount, NegativeLengthReadsAsEmpty) {
    const unsigned char storage[] = {0, 'z', 'z'};
    // Built on the stack and not by the host, so it is not released at the end as the other two
    // strings are.
    HostStringRecord negative = {0, storage, 0, -1, EncodingUTF8};
    HostString a = devhost::NewText("a");
    HostString zeros = devhost::NewString(std::string("\0\0", 2), EncodingUTF8);
    EXPECT_EQ(StrCompBytesQLX(&negative, nullptr), 0);
    EXPECT_EQ(StrCompBytesQLX(nullptr, &negative), 0);
    EXPECT_EQ(StrCompBytesQLX(&negative, a), -1);
    EXPECT_EQ(StrCompBytesQLX(a, &negative), 1);
    // Read as empty, the record equals two zero bytes by the same zero padding that makes nil
    // equal to them.
    EXPECT_EQ(StrCompBytesQLX(&negative, zeros), 0);
    EXPECT_EQ(StrCompCharactersQLX(&negative, a), -1);
    EXPECT_EQ(CountOccurancesQLX(&negative, a), 0);
    EXPECT_EQ(CountOccurancesQLX(a, &negative), 0);
    devhost::Release(a);
    devhost::Release(zeros);
}
