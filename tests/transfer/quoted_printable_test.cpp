/*
 * Calls the quoted-printable encoder and decoder by name and holds their bytes against written-out
 * cases, rules for each output line and a reference encoder, then feeds the encoder's output back
 * to the decoder. Encode, EncodeWith and Decode wrap the calls and turn a nil result into the text
 * "(nil)". The encoder's line length is state that outlives a call: tests that set it hold a
 * RestoreLineLength, and those that need 72 go through the one-argument Encode. The memory tests
 * count and refuse requests through the probe, and have to switch refusal off again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/reference/transfer.h"

using namespace rbtest::calls;

namespace {

// Strings and not char arrays, so that the expected values below can be joined with + to a literal
// on either side.
const std::string CRLF = "\r\n";
// Also closes an output whose last line has no hard break: "abc" encodes to "abc=\r\n", which is
// why so many expected values end with it.
const std::string kSoft = "=\r\n";

// The one-argument form also puts the line length back to 72.
std::string Encode(const std::string &s) {
    Result r = Call("EncodingToQuotedPrintableQLX", {Bytes(s)});
    EXPECT_TRUE(r.isNil || r.encoding == EncodingASCII);
    return r.isNil ? "(nil)" : r.bytes;
}

// A lineLen of 2 or more stays in force for later calls; a smaller one uses what an earlier call
// left. No encoder output can be mistaken for "(nil)", since it ends in CR LF.
std::string EncodeWith(const std::string &s, int32_t lineLen) {
    Result r = Call("EncodingToQuotedPrintableQLX", {Bytes(s), Int(lineLen)});
    return r.isNil ? "(nil)" : r.bytes;
}

// The input is marked ASCII even when it holds bytes above 127, and the result has to carry the
// same mark.
std::string Decode(const std::string &s) {
    Result r = Call("DecodingFromQuotedPrintableQLX", {Bytes(s, EncodingASCII)});
    EXPECT_TRUE(r.isNil || r.encoding == EncodingASCII);
    return r.isNil ? "(nil)" : r.bytes;
}

// A letter is never escaped and takes one column, so n letters bring a line to column n exactly.
std::string Letters(size_t n) { return std::string(n, 'a'); }

// Four bytes hold the equals sign, two digits and the closing zero. The unsigned parameter
// matters: a negative char would widen to eight digits and be cut off.
std::string Escaped(unsigned char c) {
    char text[4];
    snprintf(text, sizeof text, "=%02X", c);
    return text;
}

// The inputs and results are std::string because some hold zero bytes, where a C string would end.
struct QpCase {
    const char *name;
    std::string input;
    std::string expected;
};

// Goes through Encode, so the cases run at line length 72 whatever was set before. Compared as
// hex, so that line breaks and zero bytes can be read in a failure; the raw text is encoded anew
// only when the comparison fails.
void ExpectEncodings(const std::vector<QpCase> &cases) {
    for (const QpCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rbtest::Hex(Encode(c.input)), rbtest::Hex(c.expected)) << Encode(c.input);
    }
}

// Inputs that mix every class, with whitespace before breaks and at the end.
std::vector<std::string> MixedInputs() {
    // None of these is empty, so the callers can expect a result that is not nil. The groups
    // around 70 letters put a space or an escape right at the limit of a 72-column line.
    std::vector<std::string> inputs = {
        "abc", "a=b", " ", "\t", "  ", "a \r\nb", "a\t\n", "a  \r\n", "\r\n", "\n\r", "\r\r", "\n\n",
        "=\r\n", "= \r\n", "end with space ", "end with tab\t", std::string("\0\x7F\x80\xFF", 4),
        Letters(70) + " " + Letters(5), Letters(69) + "\xE9", std::string(200, ' '), std::string(150, '='),
        "line one\r\nline two \r\n\tline three\n\rfour\r\r\n",
    };
    // A fixed pseudo-random walk over the bytes that matter most.
    const char alphabet[] = {'a', 'Z', ' ', '\t', '\r', '\n', '=', '\x00', '\xE9', '\xFF', '.', '~'};
    // The arithmetic wraps at 32 bits, which is well defined for unsigned values, so the inputs
    // are the same on each run. Bytes are picked from bit 16 up, as the low bits of such a
    // generator repeat after a short period. The seed carries on from string to string; their
    // lengths go from 1 to 274 in steps of 7.
    uint32_t seed = 12345;
    for (int k = 0; k < 40; ++k) {
        std::string s;
        size_t length = 1 + k * 7;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(alphabet[(seed >> 16) % sizeof alphabet]);
        }
        inputs.push_back(s);
    }
    return inputs;
}

}  // namespace

// Each byte on its own, against the classes written out by range.
TEST(EncodingToQuotedPrintableQLX, WritesEveryByteByItsClass) {
    // An int counter, since an unsigned char could never reach 256 and end the loop. A lone CR or
    // LF gives just CR LF; any other byte is followed by the closing soft break, and that includes
    // a space or tab, which stays literal at the end of the input.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        std::string byte(1, static_cast<char>(c));
        std::string expected;
        if (c == '\r' || c == '\n') {
            expected = CRLF;
        } else if (c == ' ' || c == '\t' || (c >= '!' && c <= '~' && c != '=')) {
            expected = byte + kSoft;
        } else {
            expected = Escaped(static_cast<unsigned char>(c)) + kSoft;
        }
        EXPECT_EQ(Encode(byte), expected);
    }
    // The longer string has 62 characters and fits one line at 72, so only the closing soft break
    // is added.
    for (std::string printable : {"!\"#$@[\\]^`{|}~", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"}) {
        EXPECT_EQ(Encode(printable), printable + kSoft);
    }
}

// Only the whitespace byte right before a hard break is escaped: "a  \r\n" keeps its first space
// and writes the second as =20. At the end of the input the closing "=" follows the space, so the
// space does not end the line.
TEST(EncodingToQuotedPrintableQLX, EscapesWhitespaceOnlyBeforeALineBreak) {
    ExpectEncodings({
        {"inside a line", "a b", "a b" + kSoft},
        {"at the end of the input", "a ", "a " + kSoft},
        {"tab at the end", "a\t", "a\t" + kSoft},
        {"space before CR LF", "a \r\nb", "a=20" + CRLF + "b" + kSoft},
        {"tab before CR LF", "a\t\r\n", "a=09" + CRLF},
        {"only the last of a run", "a  \r\n", "a =20" + CRLF},
        {"tab then space", "a\t \n", "a\t=20" + CRLF},
        {"before an escape", "a \xE9", "a =E9" + kSoft},
        {"a run inside a line", "a \t b", "a \t b" + kSoft},
        {"alone before a break", " \n", "=20" + CRLF},
    });
}

// CR LF and LF CR pair up to one break, two equal bytes make two, and pairing goes from the left:
// in CR LF CR the first two are one break and the last CR is another. An input that ends in a
// break gets no closing soft break.
TEST(EncodingToQuotedPrintableQLX, WritesEachLineBreakAsOneCRLF) {
    ExpectEncodings({
        {"ends with CR LF", "abc\r\n", "abc" + CRLF},
        {"LF", "a\nb", "a" + CRLF + "b" + kSoft},
        {"CR", "a\rb", "a" + CRLF + "b" + kSoft},
        {"CR LF", "a\r\nb", "a" + CRLF + "b" + kSoft},
        {"LF CR", "a\n\rb", "a" + CRLF + "b" + kSoft},
        {"CR CR", "a\r\rb", "a" + CRLF + CRLF + "b" + kSoft},
        {"LF LF", "a\n\nb", "a" + CRLF + CRLF + "b" + kSoft},
        {"CR LF CR", "a\r\n\rb", "a" + CRLF + CRLF + "b" + kSoft},
        {"escape after a break", "a\n\xFF", "a" + CRLF + "=FF" + kSoft},
    });
}

// With 72, a group may not bring the column to 71: 70 characters of content, then "=".
TEST(EncodingToQuotedPrintableQLX, BreaksBeforeTheGroupThatWouldNotFit) {
    Encode("reset");
    // A group goes on the line only if the column after it stays below 71. After 67 letters an
    // escape ends at 70 and fits; after 68 it would end at 71, so the soft break comes first. A
    // space before a hard break counts as the three columns of =20, which is why it moves down
    // after 69 letters. The hard break itself takes no column.
    ExpectEncodings({
        {"70 letters fit", Letters(70), Letters(70) + kSoft},
        {"71 letters", Letters(71), Letters(70) + kSoft + "a" + kSoft},
        {"80 letters", Letters(80), Letters(70) + kSoft + Letters(10) + kSoft},
        {"67 letters and an escape", Letters(67) + "\xE9", Letters(67) + "=E9" + kSoft},
        {"68 letters and an escape", Letters(68) + "\xE9", Letters(68) + kSoft + "=E9" + kSoft},
        {"69 letters and an escape", Letters(69) + "\xE9", Letters(69) + kSoft + "=E9" + kSoft},
        {"70 letters and an escape", Letters(70) + "\xE9", Letters(70) + kSoft + "=E9" + kSoft},
        {"70 letters and a hard break", Letters(70) + "\r\n", Letters(70) + CRLF},
        {"a held space at the limit", Letters(69) + " \r\n", Letters(69) + kSoft + "=20" + CRLF},
        {"a held space that fits", Letters(67) + " \r\n", Letters(67) + "=20" + CRLF},
        {"a literal space at the limit", Letters(70) + " b", Letters(70) + kSoft + " b" + kSoft},
        {"the column restarts after a hard break", Letters(70) + "\n" + Letters(70),
         Letters(70) + CRLF + Letters(70) + kSoft},
    });
}

TEST(EncodingToQuotedPrintableQLX, TakesAnyLineLengthFromTwoUp) {
    const rbtest::RestoreLineLength restore;
    struct Case {
        const char *name;
        std::string input;
        int32_t lineLen;
        std::string expected;
    };
    // At 2 even the first letter would reach the limit, so the output opens with a soft break on
    // an empty line. The group after a soft break is written whether it fits or not; otherwise
    // such lengths would never get past the first byte.
    const Case cases[] = {
        {"2 breaks before every letter", "ab", 2, kSoft + "a" + kSoft + "b" + kSoft},
        {"3 holds one letter", "abc", 3, "a" + kSoft + "b" + kSoft + "c" + kSoft},
        {"4 breaks before every escape", "\xE9\xE9", 4, kSoft + "=E9" + kSoft + "=E9" + kSoft},
        {"5 holds one escape", "\xE9\xE9", 5, "=E9" + kSoft + "=E9" + kSoft},
        {"1000 holds 998", Letters(1200), 1000, Letters(998) + kSoft + Letters(202) + kSoft},
        {"above 76 is not capped", Letters(100), 100, Letters(98) + kSoft + Letters(2) + kSoft},
        {"INT32_MAX", Letters(3000), INT32_MAX, Letters(3000) + kSoft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeWith(c.input, c.lineLen), c.expected);
    }
}

// The setting outlives the call: below 2 leaves it, the one-argument form puts back 72,
// and a nil string still sets it.
TEST(EncodingToQuotedPrintableQLX, KeepsTheLineLengthBetweenCalls) {
    const rbtest::RestoreLineLength restore;
    // Fifty letters tell the three settings apart: the first line holds 38 of them at 40, 28 at
    // 30, and all 50 at 72.
    const std::string input = Letters(50);
    const std::string at40 = Letters(38) + kSoft + Letters(12) + kSoft;
    const std::string at30 = Letters(28) + kSoft + Letters(22) + kSoft;
    const std::string at72 = input + kSoft;
    EXPECT_EQ(EncodeWith(input, 40), at40);
    // A length below 2 serves as a query here and below: it changes nothing, so the output shows
    // which setting is in force. The order of these calls is the test, as each one reads what
    // those before it left.
    EXPECT_EQ(EncodeWith(input, 0), at40);
    EXPECT_EQ(EncodeWith(input, -5), at40);
    EXPECT_EQ(EncodeWith(input, 1), at40);
    EXPECT_EQ(EncodeWith(input, INT32_MIN), at40);
    EXPECT_EQ(Decode("a=41"), "aA");  // the decoder neither reads nor changes it
    EXPECT_EQ(EncodeWith(input, 0), at40);
    EXPECT_EQ(Encode(input), at72);
    EXPECT_EQ(EncodeWith(input, 0), at72);
    // The result is nil, but the 30 has been stored, as the next line shows; the empty string does
    // the same with 40.
    EXPECT_TRUE(Call("EncodingToQuotedPrintableQLX", {Nil(), Int(30)}).isNil);
    EXPECT_EQ(EncodeWith(input, 0), at30);
    EXPECT_TRUE(Call("EncodingToQuotedPrintableQLX", {Text(""), Int(40)}).isNil);
    EXPECT_EQ(EncodeWith(input, -1), at40);
    EXPECT_TRUE(Call("EncodingToQuotedPrintableQLX", {Nil()}).isNil);
    EXPECT_EQ(EncodeWith(input, 0), at72);
}

// Properties of every output line, over many inputs and line lengths: CR only in CR LF,
// nothing but printable ASCII, no space or tab before a break, and from 5 up (where an
// escape fits) no line longer than the length less one.
TEST(EncodingToQuotedPrintableQLX, KeepsEveryLineWithinTheRules) {
    const rbtest::RestoreLineLength restore;
    for (int32_t lineLen : {2, 3, 4, 5, 6, 10, 72, 76}) {
        for (const std::string &input : MixedInputs()) {
            SCOPED_TRACE(rbtest::Hex(input.substr(0, 24)) + " at " + std::to_string(lineLen));
            std::string out = EncodeWith(input, lineLen);
            // Checked before the substr below, whose start would wrap round on a shorter output
            // and throw.
            ASSERT_GE(out.size(), 2u);
            ASSERT_EQ(out.substr(out.size() - 2), CRLF);
            size_t start = 0;
            while (start < out.size()) {
                // Found for any start inside the output, because the output ends in CR LF. The
                // pair is cut off the line, so a CR or LF left in it stands alone and fails the
                // range check.
                size_t end = out.find(CRLF, start);
                ASSERT_NE(end, std::string::npos);
                std::string line = out.substr(start, end - start);
                for (char c : line) EXPECT_TRUE((c >= '!' && c <= '~') || c == ' ' || c == '\t') << line;
                // Two hard breaks in a row leave an empty line, on which back() is undefined.
                if (!line.empty()) {
                    EXPECT_TRUE(line.back() != ' ' && line.back() != '\t') << line;
                }
                // The line counts its closing "=": at 72 it is 70 columns and the sign, 71 in all.
                // Below 5 an escape with its "=" takes 4 columns and passes the limit.
                if (lineLen >= 5) {
                    EXPECT_LE(line.size(), static_cast<size_t>(lineLen - 1)) << line;
                }
                start = end + 2;
            }
        }
    }
}

// The lengths are all 2 or more, so each call sets its own and nothing hangs on the order. The
// long input added here runs over many lines at the usual lengths, with a space and an escape amid
// the letters.
TEST(EncodingToQuotedPrintableQLX, AgreesWithTheGroupRuleAtEveryLineLength) {
    const rbtest::RestoreLineLength restore;
    std::vector<std::string> inputs = MixedInputs();
    inputs.push_back(Letters(300) + " " + Letters(300) + "\xE9" + Letters(150));
    for (int32_t lineLen : {2, 3, 4, 5, 6, 7, 8, 10, 71, 72, 73, 76, 100, 1000}) {
        for (const std::string &input : inputs) {
            SCOPED_TRACE(rbtest::Hex(input.substr(0, 24)) + " at " + std::to_string(lineLen));
            EXPECT_EQ(EncodeWith(input, lineLen), reference::QpEncode(input, lineLen));
        }
    }
}

TEST(EncodingToQuotedPrintableQLX, GrowsItsBlockAndFailsWhole) {
    Encode("reset");
    const RBStringsProbeHooks &probe = rbtest::Probe();
    // Three output bytes for each input byte, 23 escapes to a line.
    std::string input(3000, '\xFF');
    std::string expected;
    // 23 escapes fill 69 columns and one more would reach 72, so a soft break comes before escapes
    // 23, 46 and so on. The 3000 bytes become 9000, plus 130 soft breaks and the closing one: 9393
    // in all.
    for (size_t i = 0; i < input.size(); ++i) expected += (i > 0 && i % 23 == 0 ? kSoft : "") + std::string("=FF");
    expected += kSoft;
    int32_t before = probe.memRequests();
    EXPECT_EQ(Encode(input), expected);
    // One request for the first block and at least one for its growth.
    EXPECT_GE(probe.memRequests() - before, 2);
    // The first growth refused: nothing of what was written comes back, though a form
    // that asked for more than it needed may get what it needs on asking again.
    probe.memFailAt(2);
    // Encoded once and kept, because another call would meet a different state of the refusal than
    // the one under test.
    const std::string refused = Encode(input);
    EXPECT_TRUE(refused == "(nil)" || refused == expected) << refused.size() << " bytes";
    probe.memFailAt(0);
    // Now the first block itself is refused, and nil is the only result allowed.
    probe.memFailAt(1);
    EXPECT_EQ(Encode(input), "(nil)");
    // Switched off here, or a later test could have its request refused.
    probe.memFailAt(0);
}

TEST(DecodingFromQuotedPrintableQLX, NilWhenNothingIsDecoded) {
    EXPECT_TRUE(Call("DecodingFromQuotedPrintableQLX", {Nil()}).isNil);
    // None of these yields a byte: broken escapes are dropped, soft breaks vanish, and after "= "
    // the rest of the line is skipped. An empty result comes back as nil, not as an empty string.
    for (const char *input : {"", "=", "=\r\n", "=\n", "= \t", "==", "=zz", "=4", "= abc\r\n"}) {
        SCOPED_TRACE(input);
        EXPECT_TRUE(Call("DecodingFromQuotedPrintableQLX", {Text(input)}).isNil);
    }
}

TEST(DecodingFromQuotedPrintableQLX, DecodesEscapesBreaksAndSoftBreaks) {
    // A broken escape still uses up its three bytes, whatever they are. "=4\r\nA" loses "=4\r",
    // and the LF left over is a break of its own; "=4\nA" loses the LF with it; "==41" loses "==4"
    // and leaves "1". Whitespace after "=" drops everything up to and including one line break.
    const QpCase cases[] = {
        {"soft break at the end", "abc=\r\n", "abc"},
        {"soft break inside", "abc=\r\ndef", "abcdef"},
        {"escape", "a=3Db", "a=b"},
        {"upper-case", "=E9", "\xE9"},
        {"lower-case", "=e9", "\xE9"},
        {"mixed case", "=eA", "\xEA"},
        {"lower-case equals", "=3d", "="},
        {"two escapes", "=41=4a", "AJ"},
        {"CR LF", "a\r\nb", "a\nb"},
        {"LF", "a\nb", "a\nb"},
        {"CR", "a\rb", "a\nb"},
        {"LF CR", "a\n\rb", "a\nb"},
        {"CR CR", "a\r\rb", "a\n\nb"},
        {"LF LF", "a\n\nb", "a\n\nb"},
        {"trailing spaces kept", "abc  \r\nx", "abc  \nx"},
        {"soft break with LF", "a=\nb", "ab"},
        {"soft break with CR", "a=\rb", "ab"},
        {"soft break with LF CR", "a=\n\rb", "ab"},
        {"soft break takes one of CR CR", "a=\r\rb", "a\nb"},
        {"soft break takes one of LF LF", "a=\n\nb", "a\nb"},
        {"soft break after spaces", "a=  \r\nb", "ab"},
        {"soft break after mixed whitespace", "a= \t \r\nb", "ab"},
        {"bytes after whitespace dropped", "a= 41\r\nb", "ab"},
        {"whitespace then the end", "a= 41", "a"},
        {"one break after whitespace, LF follows", "a= \r\n\nb", "a\nb"},
        {"one break after whitespace, CR LF follows", "a= \r\n\r\nb", "a\nb"},
        {"equals at the end", "a=", "a"},
        {"one digit at the end", "a=4", "a"},
        {"second digit not hex", "a=4G", "a"},
        {"first digit not hex", "a=G1", "a"},
        {"G and F", "a=GF", "a"},
        {"no digits", "a=ZZb", "ab"},
        {"equals as first digit", "==41", "1"},
        {"CR as second digit", "=4\r\nA", "\nA"},
        {"LF as second digit", "=4\nA", "A"},
        {"equals as second digit", "=4=41", "41"},
        {"high bytes copied", "\xE9\x80", "\xE9\x80"},
        {"0xFF inside", "a\xFF" "b", "a\xFF" "b"},
        {"after a break", "a\n\xFF" "b", "a\n\xFF" "b"},
        {"zero byte copied", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"escaped zero", "=00", std::string(1, '\0')},
    };
    for (const QpCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rbtest::Hex(Decode(c.input)), rbtest::Hex(c.expected));
    }
}

// No input byte decodes to more than one, as escapes and break pairs only shrink. Plain letters
// are the longest case, with output as long as the input, so a single request has to do.
TEST(DecodingFromQuotedPrintableQLX, NeverGrowsItsFirstBlock) {
    const RBStringsProbeHooks &probe = rbtest::Probe();
    std::string input(5000, 'x');
    int32_t before = probe.memRequests();
    EXPECT_EQ(Decode(input), input);
    EXPECT_EQ(probe.memRequests() - before, 1);
}

TEST(QuotedPrintableQLX, DecodingTheEncodingGivesTheInputWithLFBreaks) {
    const rbtest::RestoreLineLength restore;
    std::vector<std::string> inputs = MixedInputs();
    const std::string all = rbtest::AllBytes();
    inputs.push_back(all);
    inputs.push_back(std::string(all.rbegin(), all.rend()));
    for (int32_t lineLen : {2, 3, 4, 5, 7, 72, 1000}) {
        for (const std::string &input : inputs) {
            SCOPED_TRACE(rbtest::Hex(input.substr(0, 24)) + " at " + std::to_string(lineLen));
            // Soft breaks vanish, and whitespace survives because the encoder escapes it before a
            // break. Only the kind of hard break is lost: "a\r\nb" comes back as "a\nb", so the
            // input is put into that form before the comparison.
            EXPECT_EQ(rbtest::Hex(Decode(EncodeWith(input, lineLen))), rbtest::Hex(reference::WithLfBreaks(input)));
        }
    }
}
