/*
 * Exercises the making of host strings from raw bytes and the reading back of their length, tag
 * and data. The tests call the core linked into the test program directly and steer the host
 * through devhost, by making a build or conversion fail or by hiding a function. They then compare
 * the journal of host calls, the bytes and tag of the result, and the number of live strings. A
 * test that receives a string releases it itself.
 */
#include <string>
#include <vector>

#include "tests/frame/core_fixture.h"
#include "tests/harness.h"

using Calls = std::vector<std::string>;

class MakeHostStringTest : public CoreTest {};

TEST_F(MakeHostStringTest, NullBytesOrNoLengthMakesNoHostCall) {
    const char bytes[] = "abc";
    EXPECT_EQ(MakeHostString(nullptr, 3, EncodingUTF8), nullptr);
    EXPECT_EQ(MakeHostString(bytes, 0, EncodingUTF8), nullptr);
    EXPECT_EQ(MakeHostString(bytes, -1, EncodingUTF8), nullptr);
    // Journal, unlike HostCalls, also lists resolver look-ups, so an empty one shows that the
    // arguments were refused before a host function was even looked up.
    EXPECT_TRUE(devhost::Journal().empty());
}

TEST_F(MakeHostStringTest, PlainCodeBuildsThenTags) {
    const size_t liveBefore = devhost::LiveStringCount();
    HostString s = MakeHostString("abc", 3, EncodingUTF8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(HostCalls(), (Calls{"REALBuildString", "REALSetStringEncoding"}));
    EXPECT_EQ(devhost::Bytes(s), "abc");
    EXPECT_EQ(HostStringEncoding(s), EncodingUTF8);
    EXPECT_EQ(devhost::LiveStringCount(), liveBefore + 1);
    devhost::Release(s);
}

TEST_F(MakeHostStringTest, UnknownKeepsEveryByte) {
    // The length of 4 is needed because the text starts with a zero byte, where a plain C string
    // would end at once.
    const std::string bytes("\x00\xFF\x80\x00", 4);
    HostString s = MakeHostString(bytes.data(), 4, EncodingUnknown);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(devhost::Bytes(s), bytes);
    EXPECT_EQ(HostStringLength(s), 4);
    EXPECT_EQ(HostStringEncoding(s), EncodingUnknown);
    devhost::Release(s);
}

TEST_F(MakeHostStringTest, UnicodeResultsComeBackAsUtf8AndTheBuiltStringIsReleased) {
    struct Case {
        const char *name;
        std::string bytes;
        uint32_t encoding;
    };
    // Both cases hold U+00E9, as one two-byte and one four-byte unit, whose UTF-8 is C3 A9: 0xC0 +
    // (0xE9 >> 6) and 0x80 + (0xE9 & 0x3F).
    const Case cases[] = {
        {"UTF-16", rbtest::Units16({0xE9}), EncodingUTF16},
        {"UTF-32", rbtest::Units32({0xE9}), EncodingUTF32},
    };
    const size_t liveBefore = devhost::LiveStringCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devhost::ClearJournal();
        HostString s = MakeHostString(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.encoding);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(HostCalls(),
                  (Calls{"REALBuildString", "REALSetStringEncoding", "REALConvertString", "REALUnlockString"}));
        EXPECT_EQ(devhost::Bytes(s), "\xC3\xA9");
        EXPECT_EQ(HostStringEncoding(s), EncodingUTF8);
        // The conversion makes a second string beside the built one; a rise by one and not two
        // shows that the built one is gone.
        EXPECT_EQ(devhost::LiveStringCount(), liveBefore + 1);
        devhost::Release(s);
    }
}

TEST_F(MakeHostStringTest, HostFailuresGiveNilAndLeaveNothingAlive) {
    const size_t badBefore = devhost::BadReleaseCount(), liveBefore = devhost::LiveStringCount();
    devhost::SetBuildFails(true);
    EXPECT_EQ(MakeHostString("ab", 2, EncodingUTF8), nullptr);
    devhost::SetBuildFails(false);

    devhost::SetConvertFails(true);
    EXPECT_EQ(MakeHostString("a\0", 2, EncodingUTF16), nullptr);
    devhost::SetConvertFails(false);

    // Slots keep what they found, so each missing function is hidden from fresh slots.
    BindingReset();
    BindingSetResolver(devhost::Resolve);
    devhost::HideFunction("REALConvertString");
    EXPECT_EQ(MakeHostString("a\0", 2, EncodingUTF16), nullptr);
    EXPECT_EQ(devhost::LiveStringCount(), liveBefore);  // the intermediate string was still released

    BindingReset();
    BindingSetResolver(devhost::Resolve);
    devhost::HideFunction("REALBuildString");
    devhost::ClearJournal();
    EXPECT_EQ(MakeHostString("ab", 2, EncodingUTF8), nullptr);
    // HostCalls leaves look-ups out, so the failed search for REALBuildString does not count
    // against the empty list.
    EXPECT_EQ(HostCalls(), Calls{});
    EXPECT_EQ(devhost::BadReleaseCount(), badBefore);
}

TEST_F(MakeHostStringTest, WithoutSetEncodingTheResultIsBuiltButNotTagged) {
    devhost::HideFunction("REALSetStringEncoding");
    HostString s = MakeHostString("ab", 2, EncodingASCII);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(devhost::Bytes(s), "ab");
    EXPECT_NE(HostStringEncoding(s), EncodingASCII);
    devhost::Release(s);
}

TEST(HostStringAccessors, NilReadsAsEmptyAndEveryByteCounts) {
    EXPECT_EQ(HostStringLength(nullptr), 0);
    EXPECT_EQ(HostStringEncoding(nullptr), 0u);
    ASSERT_NE(HostStringData(nullptr), nullptr);
    EXPECT_EQ(HostStringData(nullptr)[0], 0);

    // Three bytes are no whole number of UTF-16 units, so a length of 3 proves that bytes are
    // counted, past the zero one too.
    const std::string bytes("a\x00\xFF", 3);
    HostString s = devhost::NewString(bytes, EncodingUTF16);
    EXPECT_EQ(HostStringLength(s), 3);
    EXPECT_EQ(HostStringEncoding(s), EncodingUTF16);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(HostStringData(s)), 3), bytes);
    devhost::Release(s);
}
