/*
 * Checks the HTML encoder and the test for text that needs no encoding. The encoder's cases
 * compare exact output, including for broken surrogate pairs and odd byte counts. Two further
 * tests watch the host through the devhost journal and the probe's memory count, to see when the
 * converted copy is released and that the output buffer grows. The readiness check must answer
 * from the stored bytes without a host call, and a last sweep ties it to the encoder's own output.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

struct EncodeCase {
    const char *name;
    Arg input;
    std::optional<std::string> expected;  // nullopt for nil
};

// UTF-16 units in the processor's order, stored as they are (no conversion on the way in).
Arg Units(std::initializer_list<uint16_t> units) {
    std::string bytes;
    // Copying the raw bytes lets a test pass lone surrogates, which have no valid UTF-8 form to
    // convert from.
    for (uint16_t u : units) bytes.append(reinterpret_cast<const char *>(&u), 2);
    return Bytes(bytes, EncodingUTF16);
}

// The units, then half of one more: a last odd byte, which is no unit.
Arg UnitsAndAByte(std::initializer_list<uint16_t> units, char byte) {
    // The extra byte makes the byte count odd while the encoding still says UTF-16.
    Arg a = Units(units);
    a.bytes.push_back(byte);
    return a;
}

}  // namespace

TEST(EncodingToHTMLQLX, AppliesTheRulesInOrder) {
    // Markup characters come first, with the apostrophe as a number; other ASCII, control
    // characters included, passes unchanged. Above that a character takes its name if it has one,
    // as U+00A0 does, and otherwise its decimal code point, as U+0080 does. Surrogates pair only
    // as a high one directly followed by a low one: in D83D D83D DE00 the first is alone and gives
    // 55357, and the other two give 128512. E000 is the first unit past the low surrogates, so it
    // must not pair.
    const EncodeCase cases[] = {
        {"nil", Nil(), std::nullopt},
        {"empty", Text(""), std::nullopt},
        {"mark-up characters", Text("a<b & c>'d'"), "a&lt;b &amp; c&gt;&#39;d&#39;"},
        {"double quote", Text("\""), "&quot;"},
        {"apostrophe by number, never apos", Text("'"), "&#39;"},
        {"plain ASCII", Text("abc /=;#%"), "abc /=;#%"},
        {"control characters pass", Text(std::string("\t\n\r\0\x01\x1F\x7F", 7)), std::string("\t\n\r\0\x01\x1F\x7F", 7)},
        {"e acute", Text("\xC3\xA9"), "&eacute;"},
        {"nbsp", Text("\xC2\xA0"), "&nbsp;"},
        {"y umlaut", Text("\xC3\xBF"), "&yuml;"},
        {"U+0080 by number", Text("\xC2\x80"), "&#128;"},
        {"U+009F by number", Text("\xC2\x9F"), "&#159;"},
        {"U+0100 by number", Text("\xC4\x80"), "&#256;"},
        {"euro", Text("\xE2\x82\xAC"), "&euro;"},
        {"sigma", Text("\xCF\x83"), "&sigma;"},
        {"final sigma", Text("\xCF\x82"), "&sigmaf;"},
        {"thetasym", Text("\xCF\x91"), "&thetasym;"},
        {"U+FFFF", Text("\xEF\xBF\xBF"), "&#65535;"},
        {"CJK", Text("\xE6\xBC\xA2"), "&#28450;"},
        // A pair is one reference of its code point.
        {"U+1F600", Text("\xF0\x9F\x98\x80"), "&#128512;"},
        {"U+10000", Text("\xF0\x90\x80\x80"), "&#65536;"},
        {"U+10FFFF", Text("\xF4\x8F\xBF\xBF"), "&#1114111;"},
        {"pair among text", Text("\xC3\xA9\xF0\x9F\x98\x80x"), "&eacute;&#128512;x"},
        {"two pairs", Text("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D"), "&#128512;&#128077;"},
        // A lone surrogate keeps the reference of its unit.
        {"lone high then ASCII", Units({0xD83D, 'a'}), "&#55357;a"},
        {"lone high at the end", Units({'a', 0xD83D}), "a&#55357;"},
        {"lone low", Units({0xDE00}), "&#56832;"},
        {"low before high", Units({0xDE00, 0xD83D}), "&#56832;&#55357;"},
        {"high high low", Units({0xD83D, 0xD83D, 0xDE00}), "&#55357;&#128512;"},
        {"high before a unit past the low surrogates", Units({0xD83D, 0xE000}), "&#55357;&#57344;"},
        {"an odd last byte is dropped", UnitsAndAByte({'a'}, '\''), "a"},
        {"one byte is no unit", UnitsAndAByte({}, 'a'), std::nullopt},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        rbtest::Result r = Call("EncodingToHTMLQLX", {c.input});
        EXPECT_EQ(r.isNil, !c.expected.has_value());
        // A nil result has no text or encoding to compare.
        if (c.expected) {
            EXPECT_EQ(r.bytes, *c.expected);
            EXPECT_EQ(r.encoding, EncodingUTF8);
        }
    }
}

TEST(EncodingToHTMLQLX, ConvertsOnceAndReleasesTheCopyBeforeBuilding) {
    // The journal keeps earlier calls, so it is emptied first. The nil call must add nothing,
    // which leaves it empty for the call after it as well.
    devhost::ClearJournal();
    Call("EncodingToHTMLQLX", {Nil()});
    EXPECT_TRUE(devhost::Journal().empty());

    rbtest::Result r = Call("EncodingToHTMLQLX", {Text("\xC3\xA9t\xC3\xA9", EncodingWindowsLatin1)});
    EXPECT_EQ(r.bytes, "&eacute;t&eacute;");
    const std::vector<std::string> calls = rbtest::HostCalls();
    // This stops the test before the two look-ups below could read past the end of a short list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "REALConvertString");
    // The unlock comes straight after the conversion, so the copy is not held while the output is
    // built.
    EXPECT_EQ(calls[1], "REALUnlockString");
    const auto converts = rbtest::HostCalls("REALConvertString");
    EXPECT_NE(converts[0].args.find("0x00000100"), std::string::npos) << converts[0].args;
}

TEST(EncodingToHTMLQLX, GrowsItsBufferOnTextThatIsAllReferences) {
    // Each U+03D1 is 2 bytes of UTF-16 and 10 units out, far past the first block.
    std::string in;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        in += "\xCF\x91";
        expected += "&thetasym;";
    }
    // The probe's count runs on across calls, so only the difference belongs to this one. More
    // than one request means the first block was not enough for the 30,000 bytes of output.
    int32_t before = rbtest::Probe().memRequests();
    rbtest::Result r = Call("EncodingToHTMLQLX", {Text(in)});
    EXPECT_GT(rbtest::Probe().memRequests() - before, 1) << "the buffer never grew";
    EXPECT_EQ(r.bytes, expected);

    // The same with a new reference on every unit and the pairs that take the longest.
    in.clear();
    expected.clear();
    for (int i = 0; i < 3000; ++i) {
        in += "\xF4\x8F\xBF\xBF\xC2\x80";
        expected += "&#1114111;&#128;";
    }
    EXPECT_EQ(Call("EncodingToHTMLQLX", {Text(in)}).bytes, expected);
}

TEST(StringIsHTMLreadyQLX, AcceptsAsciiSafeTextInAsciiCompatibleEncodings) {
    struct ReadyCase {
        const char *name;
        Arg input;
        bool expected;
    };
    // The encoding is judged even when there is nothing to read: empty UTF-8 text is ready, but
    // empty UTF-16 text is not. Nil is ready although it has no encoding to judge. In the accepted
    // encodings only the five markup characters and bytes from 0x80 up make text unready, so
    // control bytes pass.
    const ReadyCase cases[] = {
        {"nil", Nil(), true},
        {"empty UTF-8", Bytes("", EncodingUTF8), true},
        {"empty UTF-16", Bytes("", EncodingUTF16), false},
        {"empty unknown", Bytes("", EncodingUnknown), false},
        {"abc unknown", Bytes("abc", EncodingUnknown), false},
        {"abc UTF-32", Bytes("abc", EncodingUTF32), false},
        {"abc MacRoman", Bytes("abc", EncodingMacRoman), true},
        {"abc Latin-1", Bytes("abc", EncodingWindowsLatin1), true},
        {"abc ASCII", Bytes("abc", EncodingASCII), true},
        {"abc UTF-8", Bytes("abc", EncodingUTF8), true},
        {"other punctuation", Bytes("a/b=c;d#%!", EncodingUTF8), true},
        {"control bytes", Bytes(std::string("\0\x01\t\n\x7F", 5), EncodingUTF8), true},
        {"ampersand", Bytes("a&b", EncodingUTF8), false},
        {"greater-than", Bytes("x>y", EncodingUTF8), false},
        {"less-than", Bytes("x<y", EncodingASCII), false},
        {"double quote", Bytes("\"", EncodingMacRoman), false},
        {"apostrophe", Bytes("it's", EncodingWindowsLatin1), false},
        {"e acute UTF-8", Bytes("\xC3\xA9", EncodingUTF8), false},
        {"0x80 MacRoman", Bytes("a\x80", EncodingMacRoman), false},
        {"0xFF Latin-1", Bytes("\xFF", EncodingWindowsLatin1), false},
        {"0x80 ASCII", Bytes("\x80", EncodingASCII), false},
    };
    for (const ReadyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the journal for each case ties a host call to the case that made it.
        devhost::ClearJournal();
        EXPECT_EQ(Call("StringIsHTMLreadyQLX", {c.input}).boolean, c.expected);
        EXPECT_TRUE(devhost::Journal().empty()) << "the bytes are read as they are";
    }
}

TEST(StringIsHTMLreadyQLX, AgreesWithTheEncoderOnEveryByte) {
    // Ready text is the text that the encoder gives back unchanged.
    for (int b = 1; b < 0x80; ++b) {
        std::string s = "x" + std::string(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        bool ready = Call("StringIsHTMLreadyQLX", {Bytes(s, EncodingUTF8)}).boolean;
        // The check works both ways. For '&' the encoder gives "x&amp;", which differs from the
        // input, so ready must be false; for 'a' the text comes back the same, so ready must be
        // true.
        EXPECT_EQ(ready, Call("EncodingToHTMLQLX", {Bytes(s, EncodingUTF8)}).bytes == s);
    }
}
