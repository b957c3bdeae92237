// Tag removal's fast forms against their plain twin: the same bytes, and under a refused
// Memory Manager request the same bytes or nil, with replacements of every kind of length
// and first blocks from the registered functions' own to ones that must grow.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "frame/buffers.h"
#include "html/tag_strip.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"
#include "tests/frame/kernel_sweep.h"
#include "tests/frame/same_result.h"
#include "tests/twin_inputs.h"

namespace {

class TagStripFastPath : public CoreTest {
protected:
    void TearDown() override {
        EXPECT_EQ(MemLiveBlocks(), 0);
        CoreTest::TearDown();
    }
};

sameresult::Written StripWith(TagStrip strip, const unsigned char *in, size_t n, const std::string &replacement,
                              int64_t firstBlock, int32_t failAt) {
    ByteBuffer buffer;
    EXPECT_TRUE(ByteBufferInit(&buffer, firstBlock));
    const int32_t requests = MemRequests();
    MemFailAt(failAt);
    strip(in, static_cast<int32_t>(n), reinterpret_cast<const unsigned char *>(replacement.data()),
          static_cast<int32_t>(replacement.size()), &buffer);
    MemFailAt(0);
    sameresult::Written s{{}, buffer.block == nullptr, MemRequests() - requests};
    if (!s.dead) s.bytes.assign(*buffer.block, static_cast<size_t>(buffer.used));
    DisposeHandle(buffer.block);
    return s;
}

// Each fast form beside the twin; false, with a failure, where one differs.
bool SameAsTwin(const unsigned char *in, size_t n, const std::string &replacement, int64_t firstBlock) {
    const sameresult::Written plain = StripWith(StripTagsPlain, in, n, replacement, firstBlock, 0);
    for (Isa isa : ksweep::FastIsas()) {
        const ::testing::AssertionResult same = sameresult::SameUnderEveryRefusal(plain, [&](int32_t failAt) {
            return StripWith(StripTagsFor(isa).strip, in, n, replacement, firstBlock, failAt);
        });
        if (!same) {
            ADD_FAILURE() << IsaName(isa) << ": " << same.message();
            return false;
        }
    }
    return true;
}

// No replacement, one byte (a fill), two and three (repeated in a vector), and one longer
// than a vector.
const std::string kReplacements[] = {std::string(), "*", "NL", "\xE2\x80\xA2", std::string(33, 'r')};

// Into memory of exactly the room a form may take, watched past it: every form writes
// what the twin writes into a buffer, and stores nothing beyond the room.
TEST_F(TagStripFastPath, IntoMemoryMatchesItsTwinAndStaysInItsRoom) {
    constexpr size_t kBeyond = 64;
    std::vector<Isa> isas = ksweep::FastIsas();
    isas.push_back(Isa::Plain);
    for (const std::string &replacement : kReplacements) {
        const auto *r = reinterpret_cast<const unsigned char *>(replacement.data());
        const auto rn = static_cast<int32_t>(replacement.size());
        twins::ForEachInput("<<>>\xC3", 't', [&](const unsigned char *in, size_t n, const std::string &trace) {
            const std::string plain = StripWith(StripTagsPlain, in, n, replacement, static_cast<int64_t>(n) + 10, 0).bytes;
            const auto room = static_cast<size_t>(StripRoom(static_cast<int32_t>(n), rn));
            for (Isa isa : isas) {
                std::string out(room + kBeyond, '\xEE');
                auto *o = reinterpret_cast<unsigned char *>(out.data());
                const size_t written = StripTagsFor(isa).into(in, static_cast<int32_t>(n), r, rn, o);
                ASSERT_EQ(out.substr(0, written), plain) << IsaName(isa) << ": " << trace << ", replacement of " << rn;
                ASSERT_EQ(out.substr(room), std::string(kBeyond, '\xEE')) << IsaName(isa) << ": " << trace;
            }
        });
    }
}

// The registered functions' first block, one that fits only text without replacements,
// and ones too small for anything.
std::vector<int64_t> FirstBlocks(size_t n) {
    return {static_cast<int64_t>(n) + 10, static_cast<int64_t>(n / 2), 0};
}

TEST_F(TagStripFastPath, MatchesItsTwinUnderEveryRefusal) {
    for (const std::string &replacement : kReplacements) {
        twins::ForEachInput("<<>>\xC3", 't', [&](const unsigned char *in, size_t n, const std::string &trace) {
            for (int64_t first : FirstBlocks(n)) {
                ASSERT_TRUE(SameAsTwin(in, n, replacement, first))
                    << trace << ", replacement of " << replacement.size() << ", first block " << first;
            }
            devhost::ClearJournal();
        });
    }
}

// Mark-up as it comes: text runs and tags of every length up to a few blocks, now and then a
// tag within a tag or a '>' that closes nothing.
std::string MarkUp(size_t n) {
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n) {
        s.append(rng() % 90, 'w');
        const uint32_t pick = rng() % 16;
        s += pick == 0 ? "<a <b> c>" : pick == 1 ? "x > y" : "<" + std::string(rng() % 70, 'q') + ">";
    }
    return s;
}

// Tags nested thousands deep, runs of stray '>', a tag that never closes, and a tag longer
// than a block grows by; the first two also with a replacement longer than a growth step,
// so that every one grows the block.
TEST_F(TagStripFastPath, MatchesItsTwinOnDeepAndLongShapes) {
    const struct {
        std::string text;
        bool longReplacement;
    } shapes[] = {
        {std::string(3000, '<') + "in" + std::string(2999, '>') + "still in>out", true},
        {std::string(700, '>') + "a<b>" + std::string(70, '>') + "c<d", true},
        {"text before <" + std::string(9000, 'x'), false},
        {"<" + std::string(10000, 'y') + ">after" + std::string(5000, 'z'), false},
        {MarkUp(20000), false},
    };
    for (const auto &[shape, longReplacement] : shapes) {
        std::vector<std::string> replacements(std::begin(kReplacements), std::end(kReplacements));
        if (longReplacement) replacements.push_back(std::string(5000, 'w'));
        for (const std::string &replacement : replacements) {
            for (size_t align = 0; align < 32; ++align) {
                std::vector<unsigned char> block(align + shape.size());
                memcpy(block.data() + align, shape.data(), shape.size());
                for (int64_t first : FirstBlocks(shape.size())) {
                    EXPECT_TRUE(SameAsTwin(block.data() + align, shape.size(), replacement, first))
                        << shape.substr(0, 20) << "..., replacement of " << replacement.size() << ", first block "
                        << first << ", alignment " << align;
                }
            }
        }
    }
}

// A '<' or '>' at every place of a run, in text and inside a tag opened at the start: first,
// last and on both sides of every vector boundary, at every alignment to 32 (the long ones
// at two), and the short ones ending right before an unreadable page.
TEST_F(TagStripFastPath, FindsEveryBracketWhereverItStands) {
    ksweep::GuardedEnd guard;
    ASSERT_TRUE(guard.ok());
    for (size_t n : ksweep::Lengths()) {
        for (long at : ksweep::MarkPositions(n)) {
            for (bool inTag : {false, true}) {
                for (char mark : {'<', '>'}) {
                    std::string s(n, 'e');
                    if (inTag && n > 0) s[0] = '<';
                    if (at >= 0) s[static_cast<size_t>(at)] = mark;
                    const std::string trace = "n=" + std::to_string(n) + " at=" + std::to_string(at) + " mark=" + mark +
                                              (inTag ? " in a tag" : "");
                    for (size_t align = 0; align < (n <= 256 ? 32u : 2u); ++align) {
                        std::vector<unsigned char> block(align + n);
                        if (n > 0) memcpy(block.data() + align, s.data(), n);
                        ASSERT_TRUE(SameAsTwin(block.data() + align, n, "*", static_cast<int64_t>(n) + 10))
                            << trace << " align=" << align;
                    }
                    if (n <= 100) {
                        ASSERT_TRUE(SameAsTwin(guard.Place(s), n, "", static_cast<int64_t>(n) + 10))
                            << trace << " at a guard page";
                    }
                }
            }
        }
    }
}

// Fast forms store whole vectors: none may reach past the block, even by a byte, where the
// output fills it to the end. The block is given a size short of its storage, filled with a
// mark beyond; where a form asks for nothing more, the mark must stand.
TEST_F(TagStripFastPath, StoresNothingPastTheBlock) {
    constexpr int32_t kBeyond = 64;
    for (const char *prefix : {"", "<p>", "ab<i>"}) {
        for (const char *suffix : {"<b>", "<a href=x>tail", "<" "<x>" ">"}) {
            for (const std::string &replacement : {std::string(), std::string("*")}) {
                for (size_t m = 0; m <= 200; ++m) {
                    const std::string s = prefix + std::string(m, 't') + suffix;
                    const auto *in = reinterpret_cast<const unsigned char *>(s.data());
                    const sameresult::Written plain = StripWith(StripTagsPlain, in, s.size(), replacement,
                                                                static_cast<int64_t>(s.size()) + 10, 0);
                    const int32_t out = static_cast<int32_t>(plain.bytes.size());
                    for (Isa isa : ksweep::FastIsas()) {
                        for (int32_t capacity = out; capacity <= out + 40; ++capacity) {
                            ByteBuffer buffer;
                            ASSERT_TRUE(ByteBufferInit(&buffer, capacity + kBeyond));
                            memset(*buffer.block, 0xEE, static_cast<size_t>(capacity + kBeyond));
                            buffer.capacity = capacity;
                            const int32_t requests = MemRequests();
                            StripTagsFor(isa).strip(in, static_cast<int32_t>(s.size()),
                                              reinterpret_cast<const unsigned char *>(replacement.data()),
                                              static_cast<int32_t>(replacement.size()), &buffer);
                            ASSERT_EQ(std::string(*buffer.block, static_cast<size_t>(buffer.used)), plain.bytes);
                            if (MemRequests() == requests) {
                                const std::string beyond(*buffer.block + capacity, kBeyond);
                                ASSERT_EQ(beyond, std::string(kBeyond, '\xEE'))
                                    << IsaName(isa) << ": " << s.size() << " bytes, " << out << " out, block of " << capacity;
                            }
                            DisposeHandle(buffer.block);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
