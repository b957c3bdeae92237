// The URL and quoted-printable coders against their plain twins.
#include <gtest/gtest.h>

#include <vector>

#include "frame/buffers.h"
#include "frame/cpu.h"
#include "platform/memory_manager.h"
#include "tests/frame/kernel_sweep.h"
#include "tests/frame/same_result.h"
#include "tests/twin_inputs.h"
#include "transfer/qp_codec.h"
#include "transfer/url_codec.h"

namespace {

// Shortens an input for a failure message: CR, LF and tab become R, N and T so that the message
// stays on one line, and "\r\nb" shows as 'RNb'. A string under eight bytes is taken whole, since
// substr stops at the end.
std::string rbtest_first_bytes(const std::string &s) {
    std::string t = s.substr(0, 8);
    for (char &c : t) c = c == '\r' ? 'R' : c == '\n' ? 'N' : c == '\t' ? 'T' : c;
    return "starting '" + t + "'";
}

// Every form in each option, so that each option's table reaches the vector classes.
TEST(UrlFastPath, EncoderMatchesItsTwin) {
    for (Isa isa : ksweep::FastIsas()) {
        const UrlBytesForm encode = UrlEncodeBytesFor(isa);
        for (bool form : {false, true}) {
            twins::ForEachInput(std::string_view(" +%!*-.@_~/\x7F\x80\xFF" "aZ09", 17), 'a',
                                [&](const unsigned char *in, size_t n, const std::string &trace) {
                                    // Exactly the room the contract gives, so that a store past it is caught.
                                    std::vector<unsigned char> fast(3 * n + 4), plain(3 * n + 4);
                                    // The plain twin sets the length, and only that many bytes are
                                    // compared: what a fast form leaves in the rest of its room
                                    // does not count.
                                    size_t length = UrlEncodeBytesPlain(in, n, form, plain.data());
                                    // An ASSERT in this lambda returns only from the lambda, so a
                                    // failure ends one input and ForEachInput goes on with the
                                    // next.
                                    ASSERT_EQ(encode(in, n, form, fast.data()), length) << trace << ", " << IsaName(isa);
                                    ASSERT_EQ(0, memcmp(fast.data(), plain.data(), length))
                                        << trace << ", form " << form << ", " << IsaName(isa);
                                });
            // Nothing but escapes writes the most: each length against the exact room.
            for (size_t n = 0; n <= 100; ++n) {
                std::vector<unsigned char> in(n, '%'), fast(3 * n + 4), plain(3 * n + 4);
                size_t length = UrlEncodeBytesPlain(in.data(), n, form, plain.data());
                ASSERT_EQ(encode(in.data(), n, form, fast.data()), length);
                ASSERT_EQ(0, memcmp(fast.data(), plain.data(), length)) << "escapes only, length " << n << ", " << IsaName(isa);
            }
            // Each byte value in the vector loop, not just where a random draw puts it.
            std::vector<unsigned char> all(512);
            // The values rise from 0 to 255 and fall back again, so value v stands at v and at 511
            // - v. Value 3 is at 3 and 508, places 3 and 12 of a 16-byte window: the two copies
            // never share a place, and their neighbours come in reverse.
            for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<unsigned char>(k < 256 ? k : 511 - k);
            std::vector<unsigned char> fast(3 * all.size() + 4), plain(3 * all.size() + 4);
            size_t length = UrlEncodeBytesPlain(all.data(), all.size(), form, plain.data());
            ASSERT_EQ(encode(all.data(), all.size(), form, fast.data()), length) << IsaName(isa);
            EXPECT_EQ(0, memcmp(fast.data(), plain.data(), length)) << "every byte, form " << form << ", " << IsaName(isa);
        }
    }
}

TEST(UrlFastPath, DecoderMatchesItsTwin) {
    struct Form {
        const char *name;
        UrlBytesForm decode;
    };
    // The first entry is called under its own name, without an Isa, so this test compares
    // something even when FastIsas gives none.
    std::vector<Form> forms = {{"chosen", UrlDecodeBytes}};
    for (Isa isa : ksweep::FastIsas()) forms.push_back({IsaName(isa), UrlDecodeBytesFor(isa)});
    for (const Form &f : forms) {
        for (bool form : {false, true}) {
            // Three of the 14 specials are percent signs, so that whole, broken and adjoining
            // escapes are common in the random inputs. '/', ':', '@', '`' and 'g' lie right beside
            // the ranges of the hex digits, where a range check off by one would take them for
            // digits.
            twins::ForEachInput("%%%+0aFgZ\xFF/:@`", 'x', [&](const unsigned char *in, size_t n, const std::string &trace) {
                // Decoding writes at most one byte for each byte read, so n is room enough; the
                // one more keeps data() a real pointer for memcmp when n is 0.
                std::vector<unsigned char> fast(n + 1), plain(n + 1);
                size_t a = f.decode(in, n, form, fast.data());
                size_t b = UrlDecodeBytesPlain(in, n, form, plain.data());
                // The lengths have to agree before the bytes are compared, since memcmp takes a as
                // the count for both blocks.
                ASSERT_EQ(a, b) << trace << ", " << f.name;
                ASSERT_EQ(0, memcmp(fast.data(), plain.data(), a)) << trace << ", form " << form << ", " << f.name;
            });
        }
    }
}

TEST(QuotedPrintableFastPath, DecoderMatchesItsTwin) {
    struct Form {
        const char *name;
        QpDecodeBytesForm decode;
    };
    std::vector<Form> forms = {{"chosen", QpDecodeBytes}};
    for (Isa isa : ksweep::FastIsas()) forms.push_back({IsaName(isa), QpDecodeBytesFor(isa)});
    auto expectTwins = [&](const Form &form, const unsigned char *in, size_t n, const std::string &trace) {
        std::vector<unsigned char> fast(n + 1), plain(n + 1);
        size_t a = form.decode(in, n, fast.data());
        size_t b = QpDecodeBytesPlain(in, n, plain.data());
        ASSERT_EQ(a, b) << trace << ", " << form.name;
        ASSERT_EQ(0, memcmp(fast.data(), plain.data(), a)) << trace << ", " << form.name;
    };
    for (const Form &form : forms) {
        // A plain literal ends at its first zero byte, so this list has none; the next one holds a
        // zero and therefore passes its length.
        twins::ForEachInput("===\r\n \t0aFg\xFF", 'x', [&](const unsigned char *in, size_t n, const std::string &trace) {
            expectTwins(form, in, n, trace);
        });
        // What the encoder writes: escapes one after another, soft and hard line breaks,
        // at every place of a window; the short line length puts a soft break after
        // nearly every group.
        twins::ForEachInput(std::string_view("\r\n\r \t=\0\x80\xFF", 9), 'a',
                            [&](const unsigned char *in, size_t n, const std::string &trace) {
                                for (int32_t lineLength : {6, 72}) {
                                    ByteBuffer out;
                                    ASSERT_TRUE(ByteBufferInitWith(&out, static_cast<int64_t>(n) + 1024, EncodingASCII,
                                                                   BlockGrowth{0, 1024}));
                                    // The plain encoder prepares the input, so that this test of
                                    // the decoders does not depend on a fast encoder.
                                    QpEncodeBytesPlain(in, static_cast<int32_t>(n), lineLength, &out);
                                    // Copied to a vector of just the used size, without the spare
                                    // room of the growing block, so that a read past the end
                                    // leaves the allocation. The copy has to come before
                                    // DisposeHandle, as the bytes lie in the block.
                                    const std::vector<unsigned char> encoded(*out.block, *out.block + out.used);
                                    DisposeHandle(out.block);
                                    expectTwins(form, encoded.data(), encoded.size(),
                                                "encoded at " + std::to_string(lineLength) + ", " + trace);
                                }
                            });
    }
}

// The block starts as the encoder's does, or small enough to grow anywhere.
sameresult::Written QpEncodeWith(QpEncodeBytesForm form, const unsigned char *in, size_t n, int32_t lineLength,
                                 int64_t firstBlock, int32_t failAt) {
    // The first block is taken before the requests are read and the refusal is set, so that the
    // count and failAt concern only what the form asks for itself. The refusal is switched off as
    // soon as the form returns.
    ByteBuffer out;
    EXPECT_TRUE(ByteBufferInitWith(&out, firstBlock, EncodingASCII, BlockGrowth{0, 1024}));
    const int32_t requests = MemRequests();
    MemFailAt(failAt);
    form(in, static_cast<int32_t>(n), lineLength, &out);
    MemFailAt(0);
    sameresult::Written w{{}, out.block == nullptr, MemRequests() - requests};
    // A null block marks a form that could not get its memory: there is nothing to read through
    // it, and bytes stays empty.
    if (!w.dead) w.bytes.assign(*out.block, static_cast<size_t>(out.used));
    DisposeHandle(out.block);
    return w;
}

::testing::AssertionResult SameResult(QpEncodeBytesForm fast, const unsigned char *in, size_t n, int32_t lineLength,
                                      int64_t firstBlock) {
    // The plain twin runs once with no refusal and gives the measure. The fast form is handed over
    // as a callable, so that it can run anew from the same first block with another request
    // refused.
    return sameresult::SameUnderEveryRefusal(QpEncodeWith(QpEncodeBytesPlain, in, n, lineLength, firstBlock, 0),
                                             [&](int32_t failAt) { return QpEncodeWith(fast, in, n, lineLength, firstBlock, failAt); });
}

TEST(QuotedPrintableFastPath, EncoderMatchesItsTwinUnderEveryRefusal) {
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const QpEncodeBytesForm fast = QpEncodeBytesFor(isa);
        twins::ForEachInput(std::string_view("  \t\t\r\n\r\n=\0\x7F\x80\xFF~!", 16), 'a',
                            [&](const unsigned char *in, size_t n, const std::string &trace) {
                                // 2 puts a soft break before every letter and 4 before every
                                // escape, while 5 just holds one escape a line. At 1000 an input
                                // of 100 bytes, 300 columns if all are escaped, needs no soft
                                // break inside.
                                for (int32_t lineLength : {2, 4, 5, 49, 50, 72, 1000}) {
                                    // For n = 100 these are 0, 50 and 1124, so that growth falls
                                    // at different points of the same output.
                                    for (int64_t first : {int64_t{0}, static_cast<int64_t>(n) / 2, static_cast<int64_t>(n) + 1024}) {
                                        ASSERT_TRUE(SameResult(fast, in, n, lineLength, first))
                                            << trace << ", line length " << lineLength << ", first block " << first;
                                    }
                                }
                            });
    }
    // Read after the refused runs too: a block lost on the way out of a failed growth would show
    // here.
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// Past the longest step: runs of literals, of spaces and of spaces before a line break
// longer than one step, so that steps are cut inside them; and runs of escapes.
TEST(QuotedPrintableFastPath, EncoderMatchesItsTwinAcrossLongRuns) {
    std::vector<std::string> inputs;
    for (size_t n : {4095, 4096, 4097, 9000}) {
        inputs.push_back(std::string(n, 'x'));
        inputs.push_back(std::string(n, ' '));
        // Only the last of the n spaces is escaped, and which one that is shows only at the line
        // break, so a step that ends inside the run may not settle it early.
        inputs.push_back(std::string(n, ' ') + "\r\nb");
        inputs.push_back(std::string(n, 'x') + std::string(n, '\t') + "x");
        inputs.push_back("a" + std::string(n, ' ') + "\n");
        std::string words;
        while (words.size() < n) words += "word ";
        // words ends in a space, so the break in the middle follows a space that needs escaping,
        // while the one that ends the input stays literal.
        inputs.push_back(words + "\r\n" + words);
        // Text outside ASCII: escape after escape, whole windows of them, a space now and
        // then and a line break.
        inputs.push_back(std::string(n, '\xE9'));
        // One round is 27 bytes, with high bytes in runs of 6, 12 and 2. The odd length shifts the
        // runs through the places of a window from round to round.
        std::string scripts;
        while (scripts.size() < n) scripts += "\xCE\xB1\xCE\xB2\xCE\xB3 \xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C caf\xC3\xA9, ";
        inputs.push_back(scripts + ".\n" + scripts);
    }
    // Line breaks of every kind amid escapes, at every place in a window and after it.
    std::string lines;
    const char *const breaks[] = {"\n", "\r\n", "\n\r", "\r\r", "\n\n", " \n", "\t\r\n"};
    // 140 is the least common multiple of 20 and 7, so run lengths 0 to 19 meet each of the seven
    // breaks once. k = 27 gives 7 escapes, a tab with CR LF, one more escape and no letter.
    for (size_t k = 0; k < 140; ++k) lines += std::string(k % 20, '\xE9') + breaks[k % 7] + "\xC3" + std::string(k % 3, 'a');
    inputs.push_back(lines);
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const QpEncodeBytesForm fast = QpEncodeBytesFor(isa);
        for (const std::string &s : inputs) {
            const auto *in = reinterpret_cast<const unsigned char *>(s.data());
            // 100000 is beyond the longest line here, 9000 escapes or 27000 columns, so no soft
            // break falls inside a line.
            for (int32_t lineLength : {2, 49, 50, 72, 100000}) {
                for (int64_t first : {int64_t{0}, static_cast<int64_t>(s.size()) + 1024}) {
                    ASSERT_TRUE(SameResult(fast, in, s.size(), lineLength, first))
                        << s.size() << " bytes, " << rbtest_first_bytes(s) << ", line length " << lineLength;
                }
            }
        }
    }
}

}  // namespace
