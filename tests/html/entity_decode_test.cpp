#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

struct DecodeCase {
    const char *input;
    const char *expected;  // UTF-8
};

void ExpectDecodes(const DecodeCase *cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].input);
        rbtest::Result r = Call("DecodingFromHTMLQLX", {Text(cases[i].input)});
        // The expected side is a C string, so a table entry can't hold a zero byte.
        EXPECT_EQ(r.bytes, cases[i].expected);
        EXPECT_EQ(r.encoding, EncodingUTF8);
    }
}

}  // namespace

TEST(DecodingFromHTMLQLX, NamedReferencesMatchWholeNamesWithCase) {
    // A name must match to its last unit: sup and sup2, or not and notin, are different references
    // though one begins the other. Case counts too, so Eacute and eacute give different letters
    // and EACUTE stays text.
    const DecodeCase cases[] = {
        {"a &lt; b", "a < b"},
        {"&quot;&amp;&apos;&lt;&gt;", "\"&'<>"},
        {"&eacute;", "\xC3\xA9"},
        {"&Eacute;", "\xC3\x89"},
        {"&EACUTE;", "&EACUTE;"},
        {"&AMP;", "&AMP;"},
        {"&sigma;&sigmaf;", "\xCF\x83\xCF\x82"},
        {"&sup;&sup2;", "\xE2\x8A\x83\xC2\xB2"},
        {"&or;", "\xE2\x88\xA8"},
        {"&not;&notin;", "\xC2\xAC\xE2\x88\x89"},
        {"&e;", "&e;"},
        {"&no;", "&no;"},
        {"AT&T;", "AT&T;"},
        // The long names: seven and eight units.
        {"&epsilon;", "\xCE\xB5"},
        {"&thetasym;", "\xCF\x91"},
        {"&alefsym;&Omicron;", "\xE2\x84\xB5\xCE\x9F"},
        {"&thetasymx;", "&thetasymx;"},
        // Mark-up and other text pass.
        {"<p class=\"x\">caf\xC3\xA9</p>", "<p class=\"x\">caf\xC3\xA9</p>"},
    };
    ExpectDecodes(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodingFromHTMLQLX, NumericReferences) {
    // The text between '&' and ';' may have at most eight units, with '#', 'x' and leading zeros
    // counted. "#0000233" has eight and decodes, while "#00000233" has nine and stays as written.
    // Zero, values above U+10FFFF, a capital X and a minus sign at any place also leave the text
    // alone. The surrogates D83D and DE00 join as 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600.
    const DecodeCase cases[] = {
        {"&#233;", "\xC3\xA9"},
        {"&#xE9;", "\xC3\xA9"},
        {"&#xe9;", "\xC3\xA9"},
        {"&#00233;", "\xC3\xA9"},
        {"&#x00E9;", "\xC3\xA9"},
        {"&#000233;", "\xC3\xA9"},   // seven units of reference text
        {"&#x000E9;", "\xC3\xA9"},
        {"&#0000233;", "\xC3\xA9"},  // eight
        {"&#x0000E9;", "\xC3\xA9"},
        {"&#00000233;", "&#00000233;"},  // nine: text
        {"&#x00000E9;", "&#x00000E9;"},
        {"&#XE9;", "&#XE9;"},
        {"&#39;", "'"},
        {"&#65535;", "\xEF\xBF\xBF"},
        {"&#65abc;", "A"},
        {"&#x4G;", "\x04"},
        {"&#0;", "&#0;"},
        {"&#000;", "&#000;"},
        {"&#-65;", "&#-65;"},
        {"&#6-5;", "&#6-5;"},
        {"&#65-;", "&#65-;"},
        {"&#x-41;", "&#x-41;"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xG1;", "&#xG1;"},
        // Beyond the Basic Multilingual Plane: one character, up to U+10FFFF.
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#65536;", "\xF0\x90\x80\x80"},
        {"&#99999;", "\xF0\x98\x9A\x9F"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#1114112;", "&#1114112;"},
        {"&#x110000;", "&#x110000;"},
        {"&#9999999;", "&#9999999;"},
        {"&#xFFFFFF;", "&#xFFFFFF;"},
        // Two surrogate references still join into their character.
        {"&#55357;&#56832;", "\xF0\x9F\x98\x80"},
        {"&#xD83D;&#xDE00;", "\xF0\x9F\x98\x80"},
    };
    ExpectDecodes(cases, sizeof cases / sizeof cases[0]);
}

// Units after the digits are dropped only in a reference text of at most six units closed
// by ';'; elsewhere they show the '&' was text.
TEST(DecodingFromHTMLQLX, TextAfterTheDigitsIsKeptUnlessAShortReferenceEnds) {
    // "#65abc" has six units, so the digits before the 'a' count and the rest is dropped, giving
    // U+0041. "#12345ab" has eight and is kept whole. A reference without ';' is read only when
    // the text ends there: "&#169" decodes, but "&#163 ok" does not.
    const DecodeCase cases[] = {
        {"&#65abc;", "A"},
        {"&#x4G;", "\x04"},
        {"&#65 X", "&#65 X"},
        {"price &#163 ok", "price &#163 ok"},
        {"&#x4G", "&#x4G"},
        {"&#65 &amp;", "&#65 &"},
        {"&#12345ab;", "&#12345ab;"},
        {"&#x1F600z;", "&#x1F600z;"},
        {"&#12a;b", "\x0C" "b"},
        {"&#169", "\xC2\xA9"},
        {"&#0001234;", "\xD3\x92"},
        {"&#x1F60;", "\xE1\xBD\xA0"},
        {"&#65;&#66", "AB"},
    };
    ExpectDecodes(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodingFromHTMLQLX, AmpersandsThatBeginNoReference) {
    // After an ampersand that proves to be text, the search must go on at the next unit and not
    // past the failed stretch. In "&a&lt;" the second '&' lies inside the text looked at for the
    // first, and it still has to decode.
    const DecodeCase cases[] = {
        {"&", "&"},
        {"a&", "a&"},
        {"&;", "&;"},
        {"&&amp;", "&&"},
        {"&a&lt;", "&a<"},
        {"&copy", "\xC2\xA9"},
        {"x&copy", "x\xC2\xA9"},
        {"&copy by", "&copy by"},
        {"&#169", "\xC2\xA9"},
        {"&#xA9", "\xC2\xA9"},
        {"&#128512", "\xF0\x9F\x98\x80"},
        {"&#", "&#"},
        {"&#x", "&#x"},
        {"&thetasym", "\xCF\x91"},
        {"&thetasymx", "&thetasymx"},
        {"&amp &lt;", "&amp <"},
        {"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&", "&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&"},
        {"&0123456789;&amp;", "&0123456789;&"},
    };
    ExpectDecodes(cases, sizeof cases / sizeof cases[0]);
}

TEST(DecodingFromHTMLQLX, AnOddLastByteIsNoUnit) {
    // '&#3' and half a unit more: the reference ends with the text's last whole unit.
    std::string bytes = rbtest::Utf16("&#3");
    // The lone byte is the code of '9', so a decoder that counted it could read 39 in place of 3,
    // or read past the end.
    bytes.push_back('9');
    rbtest::Result r = Call("DecodingFromHTMLQLX", {Bytes(bytes, EncodingUTF16)});
    EXPECT_EQ(r.bytes, "\x03");
    // One byte holds no whole unit, so there is no text at all and the result is nil, not "&".
    EXPECT_TRUE(Call("DecodingFromHTMLQLX", {Bytes("&", EncodingUTF16)}).isNil);
}

TEST(DecodingFromHTMLQLX, ReadsTextInAnyEncodingThroughUtf16) {
    // The first letter is a single byte in this encoding and comes out as two, the same as the one
    // written by name.
    rbtest::Result r = Call("DecodingFromHTMLQLX", {Text("\xC3\xA9&amp;&eacute;", EncodingWindowsLatin1)});
    EXPECT_EQ(r.bytes, "\xC3\xA9&\xC3\xA9");
    r = Call("DecodingFromHTMLQLX", {Text("&#128512;\xE6\xBC\xA2", EncodingUTF16)});
    EXPECT_EQ(r.bytes, "\xF0\x9F\x98\x80\xE6\xBC\xA2");
}

// A reference text of nine units with no ';' is text, wherever it lies: the fast forms
// measure reference texts only in texts longer than one or more of their blocks, so the
// cases sit in long plain text, at its start, across a block's end and near its end. The
// same text closed by ';' is a reference, so a bound one unit short shows either way.
TEST(DecodingFromHTMLQLX, NineUnitsWithoutSemicolonAreNoReferenceInLongText) {
    const struct {
        const char *open, *closed, *decoded;
    } cases[] = {
        {"&thetasymx", "&thetasym;", "\xCF\x91"},
        {"&#0000233x", "&#0000233;", "\xC3\xA9"},
        {"&#x0000E9x", "&#x0000E9;", "\xC3\xA9"},
    };
    for (size_t length : {70, 1030, 2100}) {
        for (size_t at : {size_t{0}, size_t{59}, size_t{63}, length - 500, length - 11}) {
            if (at + 10 > length) continue;
            std::string plain;
            for (size_t k = 0; k < length; ++k) plain += static_cast<char>('a' + k % 26);
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.open) + " at " + std::to_string(at) + " of " + std::to_string(length));
                std::string open = plain, closed = plain;
                open.replace(at, 10, c.open);
                closed.replace(at, 10, c.closed);
                EXPECT_EQ(Call("DecodingFromHTMLQLX", {Text(open)}).bytes, open);
                EXPECT_EQ(Call("DecodingFromHTMLQLX", {Text(closed)}).bytes,
                          closed.substr(0, at) + c.decoded + closed.substr(at + 10));
            }
        }
    }
}
