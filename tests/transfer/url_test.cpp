/*
 * Checks the URL encoder and decoder through calls by registered name, comparing result bytes with
 * tables, with a rule worked out per byte, and with each other. Bit 0 of the options selects form
 * mode, where a space is written as '+' and a literal plus as %2B; the other bits change nothing
 * in the cases tried. The encoder is held to its table, to independence between calls and to its
 * allocation count, the decoder to its handling of malformed escapes. The round trips at the end
 * tie the two together, passing the same options to both.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/harness.h"

using rbtest::AllBytes;
using namespace rbtest::calls;

namespace {

// The characters that pass unchanged when not in form mode.
constexpr char kUnescaped[] =
    "!*+-.@_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Seven punctuation marks, ten digits and 52 letters; the one taken off is the terminating zero.
// The counts 58 and 3 * 256 - 2 * 69 below rest on this number.
static_assert(sizeof kUnescaped - 1 == 69);

// The parameter is unsigned so that a high byte prints as two digits: 0xE9 gives "%E9", where a
// negative char would widen to eight digits and be cut off.
std::string PercentEscape(unsigned char c) {
    char text[4];
    snprintf(text, sizeof text, "%%%02X", c);
    return text;
}

// Input and expected text are strings with a length, so a case can hold zero bytes.
struct UrlCase {
    const char *name;
    std::string input;
    int32_t options;
    std::string expected;
};

}  // namespace

TEST(EncodingToURLQLX, WritesSpaceAndPlusByBitZeroOfOptions) {
    const UrlCase cases[] = {
        {"plain", "a b+c", 0, "a%20b+c"},
        {"form", "a b+c", 1, "a+b%2Bc"},
        {"bit 1 alone is plain", "a b", 2, "a%20b"},
        {"3 is form", "a b", 3, "a+b"},
        {"-1 is form", "a b", -1, "a+b"},
        {"INT32_MIN is plain", "a b+", INT32_MIN, "a%20b+"},
        {"form leaves the rest", "~/'%=", 1, "%7E%2F%27%25%3D"},
        {"UTF-8 bytes", "\xC3\xA9", 0, "%C3%A9"},
        {"runs of escapes", "  ++", 1, "++%2B%2B"},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Call("EncodingToURLQLX", {Bytes(c.input), Int(c.options)});
        EXPECT_EQ(r.bytes, c.expected);
        EXPECT_EQ(r.encoding, EncodingASCII);
    }
    // With the options argument left out, the call behaves as with 0.
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c")}).bytes, "a%20b+c");
}

// Every byte on its own against the character table and the hex rule.
TEST(EncodingToURLQLX, EveryByteIsItselfOrAnUppercaseEscape) {
    std::string unescaped = kUnescaped;
    int escaped = 0;
    for (int c = 0; c < 256; ++c) {
        std::string byte(1, static_cast<char>(c));
        // The string was built from a C string, so its terminator is not part of it and byte 0
        // counts as escaped.
        bool plain = c < 0x80 && unescaped.find(static_cast<char>(c)) != std::string::npos;
        escaped += c < 0x80 && !plain && c != ' ' ? 1 : 0;
        SCOPED_TRACE(c);
        std::string expected = plain ? byte : PercentEscape(static_cast<unsigned char>(c));
        EXPECT_EQ(Call("EncodingToURLQLX", {Bytes(byte)}).bytes, expected);
    }
    // 128 ASCII bytes less the 69 unchanged ones and the space leave 58.
    EXPECT_EQ(escaped, 58);  // besides the space, which form mode writes as '+'
    EXPECT_EQ(Call("EncodingToURLQLX", {Bytes(kUnescaped)}).bytes, kUnescaped);
}

// The space and plus entries are shared by all calls: a form-mode call, by either
// function, must not show in the next plain call.
TEST(EncodingToURLQLX, FormModeDoesNotCarryIntoTheNextCall) {
    // The order of these calls is the test: each plain call follows a form-mode call, and nil
    // input comes between two form-mode calls.
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c"), Int(1)}).bytes, "a+b%2Bc");
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c")}).bytes, "a%20b+c");
    EXPECT_EQ(Call("DecodingFromURLQLX", {Text("x"), Int(1)}).bytes, "x");
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c"), Int(0)}).bytes, "a%20b+c");
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c"), Int(-1)}).bytes, "a+b%2Bc");
    EXPECT_TRUE(Call("EncodingToURLQLX", {Nil(), Int(0)}).isNil);
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c"), Int(1)}).bytes, "a+b%2Bc");
    EXPECT_EQ(Call("DecodingFromURLQLX", {Text("a+b")}).bytes, "a+b");
    EXPECT_EQ(Call("EncodingToURLQLX", {Text("a b+c"), Int(2)}).bytes, "a%20b+c");
}

TEST(EncodingToURLQLX, AllocatesOnceAtTheBound) {
    const RBStringsProbeHooks &probe = rbtest::Probe();
    int32_t before = probe.heapRequests();
    // 69 bytes stay single and the other 187 become three each: 69 + 561 = 630.
    EXPECT_EQ(Call("EncodingToURLQLX", {Bytes(AllBytes())}).bytes.size(), 3u * 256 - 2 * 69);
    EXPECT_EQ(probe.heapRequests() - before, 1);
    before = probe.memRequests();
    // Every byte is escaped here, so the result has the largest size possible, three times the
    // input.
    EXPECT_EQ(Call("EncodingToURLQLX", {Bytes(std::string(5000, '\xFF'))}).bytes.size(), 15000u);
    EXPECT_EQ(probe.memRequests(), before);
}

// A percent takes the next two bytes whatever they are, and a digit that is invalid or absent
// counts as 0. So "%%41" reads '%' as 0 and '4' as 4, giving byte 0x04, and then copies the "1".
TEST(DecodingFromURLQLX, DecodesEscapesLenientlyAndPlusInFormMode) {
    const UrlCase cases[] = {
        {"escape", "%41", 0, "A"},
        {"lower-case digit", "%4a", 0, "J"},
        {"upper-case digit", "%4A", 0, "J"},
        {"escaped plus, plain", "%2B", 0, "+"},
        {"escaped plus, form", "%2B", 1, "+"},
        {"escaped space", "%20", 0, " "},
        {"plus, plain", "a+b", 0, "a+b"},
        {"plus, form", "a+b", 1, "a b"},
        {"plus, options 2", "a+b", 2, "a+b"},
        {"plus, options -1", "a+b", -1, "a b"},
        {"UTF-8 bytes", "%C3%A9", 0, "\xC3\xA9"},
        {"no hex digits count as 0", "%zz", 0, std::string(1, '\0')},
        {"first digit not hex", "%G1", 0, "\x01"},
        {"second digit not hex", "%1G", 0, "\x10"},
        {"a percent is taken as a digit", "%%41", 0, "\x04" "1"},
        {"a plus is taken as a digit", "%+1a", 1, "\x01" "a"},
        {"lone percent", "%", 0, std::string(1, '\0')},
        {"one digit before the end", "abc%4", 0, "abc\x40"},
        {"percent at the end", "abc%", 0, std::string("abc\0", 4)},
        {"high bytes and zero copied", std::string("\xFF\0\x80", 3), 0, std::string("\xFF\0\x80", 3)},
        {"space copied", "a b", 1, "a b"},
    };
    for (const UrlCase &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Call("DecodingFromURLQLX", {Bytes(c.input), Int(c.options)});
        // Compared as hex so that zero and control bytes can be read in a failure message.
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(c.expected));
        EXPECT_EQ(r.encoding, EncodingUnknown);
    }
    EXPECT_EQ(Call("DecodingFromURLQLX", {Text("a+b%41")}).bytes, "a+bA");
}

TEST(URLQLX, RoundTripsEveryByteInBothModes) {
    std::string all = AllBytes();
    std::string reversed(all.rbegin(), all.rend());
    // The third input already looks encoded; it comes back intact only if its own '%' and '+'
    // survive both modes.
    const std::string inputs[] = {all, reversed, "+ % +%20%2B", std::string(1, '\0'), "%", "+", " "};
    for (int32_t options : {0, 1}) {
        for (const std::string &input : inputs) {
            SCOPED_TRACE(rbtest::Hex(input.substr(0, 16)) + " options " + std::to_string(options));
            Result encoded = Call("EncodingToURLQLX", {Bytes(input), Int(options)});
            // Decoding with the other mode would not restore the input: a space encoded as '+' in
            // form mode stays '+' in a plain decode.
            Result decoded = Call("DecodingFromURLQLX", {Bytes(encoded.bytes, EncodingASCII), Int(options)});
            EXPECT_EQ(decoded.bytes, input);
        }
    }
    for (int c = 0; c < 256; ++c) {
        std::string byte(1, static_cast<char>(c));
        SCOPED_TRACE(c);
        for (int32_t options : {0, 1}) {
            Result encoded = Call("EncodingToURLQLX", {Bytes(byte), Int(options)});
            EXPECT_EQ(Call("DecodingFromURLQLX", {Bytes(encoded.bytes), Int(options)}).bytes, byte);
        }
    }
}
