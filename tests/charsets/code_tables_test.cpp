// The ISO 8859-1 and Windows-1252 functions against sources of the mappings other than
// the plug-in's tables: the host's own Windows-1252 conversion (its table from ICU)
// and the definition of ISO 8859-1 as the first 256 code points.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

using rbtest::AllBytes;
using namespace rbtest::calls;
using rbtest::Utf8;

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD, the host's mark of an undefined byte

// The host's Windows-1252 character of byte b, or nothing where the mapping has none.
std::optional<std::string> HostCp1252(int b) {
    std::optional<std::string> c = devhost::ConvertBytes(std::string(1, static_cast<char>(b)), EncodingWindowsLatin1,
                                                         EncodingUTF8);
    if (!c || *c == kReplacement) return std::nullopt;
    return c;
}

// Byte b of ISO 8859-1 is code point b.
std::string Latin1(int b) { return Utf8(static_cast<uint32_t>(b)); }

// Every scalar value of the Basic Multilingual Plane, in order.
std::vector<uint32_t> BmpCharacters() {
    std::vector<uint32_t> cs;
    for (uint32_t c = 0; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF) cs.push_back(c);
    }
    return cs;
}

const std::vector<uint32_t> kBmp = BmpCharacters();

std::string Join(const std::vector<uint32_t> &cs) {
    std::string s;
    for (uint32_t c : cs) s += Utf8(c);
    return s;
}

}  // namespace

TEST(DecodingFromCP1252QLX, EveryByteAgreesWithTheHostsWindows1252) {
    std::string expected;
    std::vector<int> undefined;
    for (int b = 0; b < 256; ++b) {
        std::optional<std::string> c = HostCp1252(b);
        if (!c) undefined.push_back(b);
        expected += c ? *c : std::string(1, '\0');
    }
    EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
    for (uint32_t tag : {EncodingUnknown, EncodingUTF8, EncodingUTF16, EncodingMacRoman}) {
        SCOPED_TRACE(tag);
        Result r = Call("DecodingFromCP1252QLX", {Bytes(AllBytes(), tag)});
        EXPECT_EQ(r.encoding, EncodingUTF8);
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(expected));
    }
}

TEST(DecodingFromISO8859QLX, EveryByteIsTheCodePointOfItsValue) {
    std::string expected;
    for (int b = 0; b < 256; ++b) expected += Latin1(b);
    for (uint32_t tag : {EncodingUnknown, EncodingUTF8, EncodingUTF16, EncodingWindowsLatin1}) {
        SCOPED_TRACE(tag);
        Result r = Call("DecodingFromISO8859QLX", {Bytes(AllBytes(), tag)});
        EXPECT_EQ(r.encoding, EncodingUTF8);
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(expected));
    }
}

TEST(DecodingFromCP1252QLX, SingleBytes) {
    struct Case {
        const char *function;
        const char *byte;
        const char *expected;
    };
    const Case cases[] = {
        {"DecodingFromCP1252QLX", "\x80", "E2 82 AC"},
        {"DecodingFromCP1252QLX", "\x9F", "C5 B8"},
        {"DecodingFromCP1252QLX", "\xE9", "C3 A9"},
        {"DecodingFromCP1252QLX", "\x81", "00"},
        {"DecodingFromISO8859QLX", "\x81", "C2 81"},
        {"DecodingFromISO8859QLX", "\x80", "C2 80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + rbtest::Hex(c.byte));
        EXPECT_EQ(rbtest::Hex(Call(c.function, {Bytes(c.byte)}).bytes), c.expected);
    }
}

// No bytes make no text: nil, not an empty string, whatever the empty argument's tag.
// The first block holds 1024 bytes more than the input, so 1024 input bytes (2048 bytes
// of UTF-16) fit it exactly and one byte more needs a growth.
TEST(DecodingFromCP1252QLX, InputBeyondTheFirstBlockGrowsIt) {
    struct Case {
        int32_t length;
        int32_t requests;  // of the Memory Manager; 0: not checked
    };
    struct Last {
        const char *function;
        const char *character;  // of the final byte 0x80
    };
    for (const Case &c : {Case{1024, 1}, Case{1025, 2}, Case{5000, 0}, Case{100000, 0}}) {
        std::string input, body;
        for (int32_t i = 0; i + 1 < c.length; ++i) {
            int b = 0xE0 + i % 31;  // the same character in both code pages, two UTF-8 bytes
            input += static_cast<char>(b);
            body += Latin1(b);
        }
        input += '\x80';
        for (const Last &last : {Last{"DecodingFromCP1252QLX", "\xE2\x82\xAC"}, Last{"DecodingFromISO8859QLX", "\xC2\x80"}}) {
            SCOPED_TRACE(std::string(last.function) + " " + std::to_string(c.length));
            int32_t before = rbtest::Probe().memRequests();
            Result r = Call(last.function, {Bytes(input)});
            if (c.requests > 0) {
                EXPECT_EQ(rbtest::Probe().memRequests() - before, c.requests);
            }
            EXPECT_TRUE(r.bytes == body + last.character);
        }
    }
}

TEST(DecodingFromCP1252QLX, RefusedGrowthOrBlockGivesNil) {
    const std::string input(1025, 'a');
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        rbtest::Probe().memFailAt(n);
        EXPECT_TRUE(Call("DecodingFromCP1252QLX", {Bytes(input)}).isNil);
        rbtest::Probe().memFailAt(0);
    }
}

// Every character of the plane, in one text: each must come out as the byte that the
// host's Windows-1252 mapping gives it, or vanish where the mapping has no byte (U+0080
// to U+009F among them). U+0000 is the byte 0x00.
TEST(EncodingToCP1252QLX, EveryBmpCharacterAgreesWithTheHostsWindows1252) {
    std::map<uint32_t, char> byteOf;
    for (int b = 0; b < 256; ++b) {
        std::optional<std::string> c = HostCp1252(b);
        if (!c) continue;
        std::optional<std::string> unit = devhost::ConvertBytes(*c, EncodingUTF8, EncodingUTF32);
        ASSERT_TRUE(unit && unit->size() == 4);
        uint32_t code;
        memcpy(&code, unit->data(), 4);
        byteOf[code] = static_cast<char>(b);
    }
    ASSERT_EQ(byteOf.size(), 251u);
    std::string expected;
    for (uint32_t c : kBmp) {
        auto found = byteOf.find(c);
        if (found != byteOf.end()) expected += found->second;
    }
    Result r = Call("EncodingToCP1252QLX", {Text(Join(kBmp))});
    EXPECT_EQ(r.encoding, EncodingUnknown);
    EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(expected));
}

TEST(EncodingToISO8859QLX, EveryBmpCharacterBelowU0100IsItsByte) {
    Result r = Call("EncodingToISO8859QLX", {Text(Join(kBmp))});
    EXPECT_EQ(r.encoding, EncodingUnknown);
    EXPECT_EQ(r.bytes, AllBytes());
}

TEST(EncodingToCP1252QLX, DropsWhatHasNoByte) {
    struct Case {
        const char *name;
        const char *function;
        Arg s;
        std::optional<std::string> expected;  // nullopt: nil
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {"euro", "EncodingToCP1252QLX", Text("\xE2\x82\xAC"), std::string("\x80")},
        {"euro", "EncodingToISO8859QLX", Text("\xE2\x82\xAC"), std::nullopt},
        {"a y-diaeresis b", "EncodingToISO8859QLX", Text("a\xC3\xBF" "b"), std::string("a\xFF" "b")},
        {"U+0081 alone", "EncodingToCP1252QLX", Text("\xC2\x81"), std::nullopt},
        {"U+0081 between", "EncodingToCP1252QLX", Text("x\xC2\x81y"), std::string("xy")},
        {"U+0081", "EncodingToISO8859QLX", Text("\xC2\x81"), std::string("\x81")},
        {"above U+FFFF", "EncodingToCP1252QLX", Text("a\xF0\x9F\x98\x80" "b"), std::string("ab")},
        {"above U+FFFF", "EncodingToISO8859QLX", Text("a\xF0\x9F\x98\x80" "b"), std::string("ab")},
        {"U+0000", "EncodingToCP1252QLX", Text(nul), nul},
        {"U+0000", "EncodingToISO8859QLX", Text(nul), nul},
        {"U+0000 alone", "EncodingToCP1252QLX", Text(std::string(1, '\0')), std::string(1, '\0')},
        {"from UTF-16", "EncodingToCP1252QLX", Text("\xC3\xA9\xC5\x93", EncodingUTF16), std::string("\xE9\x9C")},
        {"from MacRoman", "EncodingToISO8859QLX", Bytes("\x8E", EncodingMacRoman), std::string("\xE9")},
        {"nil", "EncodingToCP1252QLX", Nil(), std::nullopt},
        {"empty", "EncodingToISO8859QLX", Text(""), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.name);
        Result r = Call(c.function, {c.s});
        ASSERT_EQ(r.isNil, !c.expected.has_value());
        if (!c.expected) continue;
        EXPECT_EQ(rbtest::Hex(r.bytes), rbtest::Hex(*c.expected));
        EXPECT_EQ(r.encoding, EncodingUnknown);
    }
}

// Decoding and encoding again gives every byte back, but for the five undefined
// Windows-1252 bytes, which decode to U+0000 and so come back as 0x00.
TEST(EncodingToCP1252QLX, RoundTripOfEveryByte) {
    std::string cp1252 = AllBytes();
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) cp1252[b] = '\0';
    struct Case {
        const char *decoder;
        const char *encoder;
        std::string expected;
    };
    for (const Case &c : {Case{"DecodingFromCP1252QLX", "EncodingToCP1252QLX", cp1252},
                          Case{"DecodingFromISO8859QLX", "EncodingToISO8859QLX", AllBytes()}}) {
        SCOPED_TRACE(c.decoder);
        Result text = Call(c.decoder, {Bytes(AllBytes())});
        EXPECT_EQ(rbtest::Hex(Call(c.encoder, {Bytes(text.bytes, EncodingUTF8)}).bytes), rbtest::Hex(c.expected));
    }
}

// The converted copy is released before the result is built, and nothing else is asked
// of the host.
TEST(EncodingToCP1252QLX, ConvertsOnceAndReleasesTheCopy) {
    for (const char *function : {"EncodingToCP1252QLX", "EncodingToISO8859QLX"}) {
        SCOPED_TRACE(function);
        devhost::ClearJournal();
        Call(function, {Text("caf\xC3\xA9")});
        EXPECT_EQ(rbtest::HostCalls(), (std::vector<std::string>{"REALConvertString", "REALUnlockString", "REALBuildString",
                                                   "REALSetStringEncoding"}));
        devhost::SetConvertFails(true);
        EXPECT_TRUE(Call(function, {Text("abc")}).isNil);
        devhost::SetConvertFails(false);
    }
}
