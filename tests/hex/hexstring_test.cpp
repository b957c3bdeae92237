/*
 * Checks the hex dumps of HexstringQLX, which lays bytes out as groups of digits on lines with a
 * start, an end, spacers and a filler. The calls go through Dump to the loaded plug-in. A table of
 * dumps written out by hand fixes the rules first; the later sweeps take their expected bytes from
 * reference::HexDump, and other tests cover sizes past the limit and a long filler. The last test
 * caps the instruction set in the loaded copy, state that the whole process shares, so it has to
 * raise the cap again.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame/cpu.h"
#include "tests/harness.h"
#include "tests/reference/hex.h"

using namespace rbtest::calls;

namespace {

// hexlen counts digits in a group and linelen counts groups on a line, so a line has hexlen x
// linelen places. Going through Call means that each dump also gets the harness's ownership check.
rbtest::Result Dump(const Arg &input, int32_t hexlen, int32_t linelen, const Arg &linestart, const Arg &lineend,
                    const Arg &spacer, const Arg &filler) {
    return Call("HexstringQLX", {input, Int(hexlen), Int(linelen), linestart, lineend, spacer, filler});
}

}  // namespace

TEST(HexstringQLX, Layouts) {
    struct Case {
        const char *name;
        Arg input;
        int32_t hexlen, linelen;
        Arg linestart, lineend, spacer, filler;
        // An empty string here means that the result must be nil, not an empty string.
        std::string expected;
    };
    // A line is filled up to its hexlen x linelen places: "A" with 2 and 4 has 8 places, 2 digits
    // and 6 of filler. Groups count digits, not bytes, so hexlen 3 splits 414243 into 414 and 243.
    // A zero byte ends the result where it would be written: "<41x" stops at the filler's second
    // byte, and a zero at the front of the line start leaves nothing, hence nil.
    const Case cases[] = {
        {"default filler", Text("ABC"), 2, 2, Nil(), Text("\n"), Text(" "), Nil(), "41 42\n43 00\n"},
        {"filler", Text("ABC"), 2, 2, Nil(), Text("\n"), Text(" "), Text("."), "41 42\n43 ..\n"},
        {"filler of two bytes", Text("ABC"), 2, 2, Nil(), Text("\n"), Text(" "), Text("xy"), "41 42\n43 xy\n"},
        {"empty filler", Text("ABC"), 2, 2, Nil(), Text("\n"), Text(" "), Text(""), "41 42\n43 00\n"},
        {"groups of two bytes", Text("ABC"), 4, 1, Nil(), Text("\n"), Text(" "), Nil(), "4142\n4300\n"},
        {"groups that split bytes", Text("ABC"), 3, 2, Nil(), Text("\n"), Text(" "), Nil(), "414 243\n"},
        {"groups of eight digits", Text("ABCDEFGHI"), 8, 2, Nil(), Text("\n"), Text(" "), Nil(),
         "41424344 45464748\n49000000 00000000\n"},
        {"eight-byte line start, end and spacer", Text("AB"), 2, 2, Text("<start> "), Text(" <end>\r\n"),
         Text(" <gap>  "), Nil(), "<start> 41 <gap>  42 <end>\r\n"},
        {"one digit a group", Text("ABC"), 1, 6, Nil(), Text("\n"), Text(":"), Nil(), "4:1:4:2:4:3\n"},
        {"whole groups of filler", Text("A"), 2, 4, Nil(), Nil(), Text(" "), Text("."), "41 .. .. .."},
        {"exact lines take no filler", Text("ABCD"), 2, 2, Nil(), Nil(), Nil(), Text("."), "41424344"},
        {"bracketed list", Text("AB"), 2, 8, Text("["), Text("]"), Text(", "), Nil(), "[41, 42, 00, 00, 00, 00, 00, 00]"},
        {"upper-case digits", Bytes("\xFF"), 2, 2, Nil(), Nil(), Nil(), Nil(), "FF00"},
        {"bytes as stored", Text("\xC3\xA9"), 2, 2, Nil(), Nil(), Nil(), Nil(), "C3A9"},
        {"UTF-16 bytes as stored", Text("\xC3\xA9", EncodingUTF16), 2, 1, Nil(), Text(";"), Nil(), Nil(),
         rbtest::kLittleEndian ? "E9;00;" : "00;E9;"},
        {"zero spacer ends it after one group", Text("ABC"), 2, 2, Nil(), Nil(), Bytes(std::string(1, '\0')), Nil(), "41"},
        {"zero in the filler", Text("A"), 2, 2, Text("<"), Text(">"), Nil(), Bytes(std::string("x\0", 2)), "<41x"},
        {"zero in the line end", Text("ABC"), 2, 1, Nil(), Bytes(std::string("\n\0", 2)), Nil(), Nil(), "41\n"},
        {"zero line start", Text("ABC"), 2, 2, Bytes(std::string("\0>", 2)), Nil(), Nil(), Nil(), ""},
        {"a zero filler that is never used", Text("AB"), 2, 1, Nil(), Text(";"), Nil(), Bytes(std::string(1, '\0')),
         "41;42;"},
        {"sixteen bytes a line with a wide spacer", Text("ABCDEFGHIJKLMNOP"), 2, 16, Nil(), Text("\n"), Text(", "), Nil(),
         "41, 42, 43, 44, 45, 46, 47, 48, 49, 4A, 4B, 4C, 4D, 4E, 4F, 50\n"},
        {"nil input", Nil(), 2, 2, Nil(), Nil(), Nil(), Nil(), ""},
        {"empty input", Text(""), 2, 2, Nil(), Nil(), Nil(), Nil(), ""},
        {"hexlen 0", Text("A"), 0, 2, Nil(), Nil(), Nil(), Nil(), ""},
        {"hexlen -1", Text("A"), -1, 2, Nil(), Nil(), Nil(), Nil(), ""},
        {"linelen 0", Text("A"), 2, 0, Nil(), Nil(), Nil(), Nil(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rbtest::Result r = Dump(c.input, c.hexlen, c.linelen, c.linestart, c.lineend, c.spacer, c.filler);
        EXPECT_EQ(r.isNil, c.expected.empty());
        EXPECT_EQ(r.bytes, c.expected);
        // A nil result has no string whose tag could be looked at.
        if (!r.isNil) {
            EXPECT_EQ(r.encoding, EncodingASCII);
        }
    }
}

// Every line has the full layout, so the length is lines x (start + places + spacers +
// end); the groups on both sides of each line boundary and of the input's end.
TEST(HexstringQLX, EqualsThePlaceByPlaceModel) {
    // Three different filler bytes show where the filler starts and how it repeats, which a single
    // repeated byte would hide.
    const std::string start = "<", end = ">\n", spacer = ", ", filler = "xyz";
    for (size_t n = 1; n <= 9; ++n) {
        // The length 9 is given because the seventh byte is zero; without it the string would end
        // after six bytes.
        const std::string input = std::string("\x01\xAB\x7F\x80\xFE\x10\x00\xC3\xA9", 9).substr(0, n);
        for (int hexlen = 1; hexlen <= 5; ++hexlen) {
            for (int linelen = 1; linelen <= 4; ++linelen) {
                SCOPED_TRACE("n=" + std::to_string(n) + " hexlen=" + std::to_string(hexlen) +
                             " linelen=" + std::to_string(linelen));
                rbtest::Result r = Dump(Bytes(input), hexlen, linelen, Text(start), Text(end), Text(spacer), Text(filler));
                const std::string expected = reference::HexDump(input, hexlen, linelen, start, end, spacer, filler);
                ASSERT_EQ(r.bytes, expected);
                // g is the places on a line, and the 2n digits are rounded up to whole lines. For
                // n=2, hexlen 3 and linelen 2, g is 6 and lines is (4 + 5) / 6 = 1, so the size is
                // 1 + 6 + 2 + 2 = 11. This checks the length without the model.
                const size_t g = static_cast<size_t>(hexlen) * linelen, lines = (2 * n + g - 1) / g;
                EXPECT_EQ(r.bytes.size(), lines * (start.size() + g + spacer.size() * (linelen - 1) + end.size()));
            }
        }
    }
}

// Sizes past the host's signed 32-bit length give nil at once, before any block is
// asked for; none of them may wrap around into a small size.
TEST(HexstringQLX, SizesBeyondTheHostsLimitAreNil) {
    const std::string wide(1000, '-');
    const std::string many(1 << 20, 'A');
    // In 32 bits this product would wrap around to 1.
    EXPECT_TRUE(Dump(Text("A"), INT32_MAX, INT32_MAX, Nil(), Nil(), Nil(), Nil()).isNil);
    // 2^30 x 2 is 2^31 places, one more than INT32_MAX.
    EXPECT_TRUE(Dump(Text("A"), 1 << 30, 2, Nil(), Nil(), Nil(), Nil()).isNil);
    // The digits alone would fit; the 2^22 - 1 spacers of 1000 bytes take the line past the limit.
    EXPECT_TRUE(Dump(Text("A"), 1, 1 << 22, Nil(), Nil(), Text(wide), Nil()).isNil);
    // The same spacer used once gives 1002 bytes, so it is the total that counts, not the spacer's
    // length.
    EXPECT_TRUE(Dump(Text("A"), 1, 2, Nil(), Nil(), Text(wide), Nil()).bytes == "4" + wide + "1");
    // Here the number of lines does it: 2^21 digits, one a line, at 1101 bytes each come to about
    // 2.3 billion.
    EXPECT_TRUE(Dump(Bytes(many), 1, 1, Nil(), Text(std::string(1100, ';')), Nil(), Nil()).isNil);
    // Nil for another reason: the zero line start ends the result before its first byte.
    EXPECT_TRUE(Dump(Text("A"), 1, 1, Text(std::string(1, '\0')), Nil(), Nil(), Nil()).isNil);
}

// A long filler costs only the part the last line uses.
TEST(HexstringQLX, LongFillerOnWideLines) {
    const std::string filler(1 << 20, '.');
    rbtest::Result r = Dump(Text("A"), 2, 4096, Nil(), Nil(), Nil(), Text(filler));
    // The line has 8192 places; two hold digits and 8190 take filler, far less than the 2^20 bytes
    // given.
    EXPECT_EQ(r.bytes, "41" + std::string(2 * 4096 - 2, '.'));
}

// Lines of two-digit groups and a one-byte spacer are laid out sixteen groups at a time
// and then pair by pair; with an empty end, each line's last spacer byte is written
// where the next line begins.
TEST(HexstringQLX, WholeLinesOfTheCommonDumpEqualTheModel) {
    struct Layout {
        const char *name;
        std::string start, end, spacer;
    };
    // The zero spacer cuts the dump after its first group, except at linelen 1, where no spacer is
    // written; the zero end cuts it after the first line.
    const Layout layouts[] = {{"space and LF", "", "\n", " "},
                              {"no end", "", "", " "},
                              {"start, no end", "> ", "", "-"},
                              {"zero spacer", "", "\n", std::string(1, '\0')},
                              {"zero end", "", std::string(1, '\0'), " "},
                              {"two-byte end", "|", "\r\n", ":"}};
    std::string input;
    // 73 is odd, so these 100 bytes all differ and a group written in the wrong place shows.
    for (size_t n = 1; n <= 100; ++n) input.push_back(static_cast<char>(n * 73 + 11));
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        // Widths below, at and above one block of sixteen groups; 40 is two blocks and eight
        // single pairs.
        for (int32_t linelen : {1, 8, 15, 16, 17, 32, 40}) {
            for (size_t n : {1, 15, 16, 17, 31, 32, 33, 48, 64, 99, 100}) {
                SCOPED_TRACE("linelen=" + std::to_string(linelen) + " n=" + std::to_string(n));
                const std::string in = input.substr(0, n);
                rbtest::Result r = Dump(Bytes(in), 2, linelen, Text(l.start), Text(l.end), Bytes(l.spacer), Nil());
                // The model is told the filler "0" outright, which is what the nil filler above
                // stands for.
                ASSERT_EQ(r.bytes, reference::HexDump(in, 2, linelen, l.start, l.end, l.spacer, "0"));
            }
        }
    }
}

// Layouts drawn at random, over every length up to a few blocks of whole lines: each form
// the processor runs gives the model's bytes, the plain form among them.
TEST(HexstringQLX, EveryFormEqualsTheModelOnRandomLayouts) {
    const char *const texts[] = {"", " ", "[", "]\n", "<td class=\"hex\">", "\r\n", ", "};
    // The fixed seed draws the same layouts in each run, so a failure can be repeated from its
    // trace.
    std::mt19937 rng(20);
    std::string input;
    // The widest line drawn has 9 x 12 = 108 places, or 54 bytes, so 300 bytes still fill five
    // whole lines.
    for (size_t k = 0; k < 300; ++k) input.push_back(static_cast<char>(rng()));
    for (int round = 0; round < 24; ++round) {
        const int32_t hexlen = 1 + static_cast<int32_t>(rng() % 9), linelen = 1 + static_cast<int32_t>(rng() % 12);
        const std::string start = texts[rng() % 7], end = texts[rng() % 7], spacer = texts[rng() % 7];
        // Even rounds pass an empty filler, which must act as "0"; the model gets that "0" spelled
        // out below.
        const std::string filler = round % 2 ? "." : "";
        for (const KernelSet *set : KernelSets()) {
            const Isa isa = set->isa;
            if (!set->runs()) continue;
            // The cap has to be set through the probe, because Dump runs the loaded copy and not
            // the core linked into this program.
            rbtest::Probe().isaCap(static_cast<int32_t>(isa));
            for (size_t n = 1; n <= input.size(); ++n) {
                SCOPED_TRACE(std::string(IsaName(isa)) + " hexlen=" + std::to_string(hexlen) + " linelen=" +
                             std::to_string(linelen) + " start=" + start + " end=" + end + " spacer=" + spacer +
                             " n=" + std::to_string(n));
                const std::string in = input.substr(0, n);
                rbtest::Result r = Dump(Bytes(in), hexlen, linelen, Text(start), Text(end), Text(spacer), Text(filler));
                ASSERT_EQ(r.bytes, reference::HexDump(in, hexlen, linelen, start, end, spacer, filler.empty() ? "0" : filler));
            }
        }
        // Raises the cap again, since later tests in this process would otherwise run under the
        // last form's limit.
        rbtest::Probe().isaCap(static_cast<int32_t>(Isa::Avx2));
    }
}
