#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

struct TagCase {
    const char *input;
    Arg replacement;
    std::optional<std::string> expected;  // nullopt for nil
};

}  // namespace

TEST(RemoveHTMLTagsWithQLX, RemovesBracketedTextAndReplacesEachByte) {
    const TagCase cases[] = {
        {"<b>bold</b> text", Nil(), "bold text"},
        {"a<br>b", Nil(), "ab"},
        {"no tags at all", Nil(), "no tags at all"},
        {"&amp;<b>", Nil(), "&amp;"},
        // Replacements of 0, 1 and 2 bytes, written for every byte inside the brackets.
        {"a<br>b", Text(""), "ab"},
        {"a<br>b", Text(" "), "a  b"},
        {"<p>x</p>", Text("*"), "*x**"},
        {"<i>", Text("NL"), "NL"},
        {"<br>", Text("-"), "--"},
        {"<br>", Nil(), std::nullopt},
        {"<>", Text("-"), std::nullopt},
        {"<>", Nil(), std::nullopt},
        {"<a></a>", Nil(), std::nullopt},
        {"<a></a>", Text(""), std::nullopt},
        {"x<\xC3\xA9>", Text("\xE2\x80\xA2"), "x\xE2\x80\xA2\xE2\x80\xA2"},
        // The replacement ends at its first zero byte.
        {"<ab>", Bytes(std::string("+\0-", 3), EncodingUTF8), "++"},
        {"<ab>", Bytes(std::string("\0-", 2), EncodingUTF8), std::nullopt},
        // Nesting, and brackets that never close.
        {"a<<b>c>d", Nil(), "ad"},
        {"a<b<c>d>e", Text("."), "a...e"},
        {"<!-- note -->t", Nil(), "t"},
        {"<a title=\"x>y\">z</a>", Nil(), "y\">z"},
        {"x <unclosed", Nil(), "x "},
        {"5 < 6", Text("_"), "5 __"},
        // A '>' that closes nothing is text and leaves the level at 0.
        {"5 > 3", Nil(), "5 > 3"},
        {"a>b<i>c", Nil(), "a>bc"},
        {">>", Nil(), ">>"},
        {"<a>>b", Text("*"), "*>b"},
        {"a><b>", Nil(), "a>"},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.input);
        rbtest::Result r = Call("RemoveHTMLTagsWithQLX", {Text(c.input), c.replacement});
        EXPECT_EQ(r.isNil, !c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(r.bytes, *c.expected);
            EXPECT_EQ(r.encoding, EncodingUTF8);
        }
        // Without a replacement the shorter form gives the same.
        if (c.replacement.isNil || c.replacement.bytes.empty()) {
            rbtest::Result plain = Call("RemoveHTMLTagsQLX", {Text(c.input)});
            EXPECT_EQ(plain.isNil, r.isNil);
            EXPECT_EQ(plain.bytes, r.bytes);
        }
    }
}

TEST(RemoveHTMLTagsWithQLX, ConvertsTextThenReplacementToUtf8) {
    // MacRoman 0x8E is e acute; the replacement arrives as UTF-16.
    rbtest::Result r =
        Call("RemoveHTMLTagsWithQLX", {Bytes("\x8E<i>x</i>", EncodingMacRoman), Text("\xC2\xB7", EncodingUTF16)});
    EXPECT_EQ(r.bytes, "\xC3\xA9\xC2\xB7x\xC2\xB7\xC2\xB7");
    EXPECT_EQ(r.encoding, EncodingUTF8);

    devhost::ClearJournal();
    Call("RemoveHTMLTagsQLX", {Text("a<b>", EncodingUTF16)});
    std::vector<std::string> converts;
    for (const auto &e : rbtest::HostCalls("REALConvertString")) converts.push_back(e.args);
    // The text, then the nil replacement, both to UTF-8 (0x08000100).
    ASSERT_EQ(converts.size(), 2u);
    EXPECT_NE(converts[0].find("0x08000100"), std::string::npos) << converts[0];
    EXPECT_NE(converts[1].find("0x08000100"), std::string::npos) << converts[1];
}

// A text the host cannot convert (its code is unknown to the host) gives nil, and the
// replacement, which did convert, is released all the same (the harness checks it).
TEST(RemoveHTMLTagsWithQLX, TextThatFailsToConvertGivesNilWhateverTheReplacement) {
    constexpr uint32_t kCodeTheHostLacks = 0x00001234;
    for (const rbtest::Arg &replacement : {Text("*"), Nil()}) {
        EXPECT_TRUE(Call("RemoveHTMLTagsWithQLX", {Bytes("<b>x</b>", kCodeTheHostLacks), replacement}).isNil);
    }
    EXPECT_TRUE(Call("RemoveHTMLTagsQLX", {Bytes("<b>x</b>", kCodeTheHostLacks)}).isNil);
}

TEST(RemoveHTMLTagsWithQLX, GrowsItsBufferForLongReplacements) {
    std::string in = "<";
    in += std::string(5000, 'x');
    in += ">end";
    std::string expected;
    for (int i = 0; i < 5000; ++i) expected += "NL";
    expected += "end";
    EXPECT_EQ(Call("RemoveHTMLTagsWithQLX", {Text(in), Text("NL")}).bytes, expected);
}
