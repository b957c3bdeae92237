// The entity coders' fast forms find runs of plain units by word or vector scans and
// write them whole; their unit-by-unit twins state the behaviour. Over random text of
// every small length, at every alignment of the units and with first blocks small enough
// to grow anywhere, and over plain runs with one unit that needs work at every position,
// each form writes the same units as the twin, whether it starts in a block or in room of
// its caller's; where memory runs out, each form gives nothing or all of them.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/buffers.h"
#include "html/entity_table.h"
#include "html/utf16_pass.h"
#include "platform/memory_manager.h"
#include "tests/frame/kernel_sweep.h"

namespace {

// Units that reach every rule: names and their letters, numeric references, the
// apostrophe, ASCII controls, Latin-1, a surrogate pair and lone halves.
const uint16_t kAlphabet[] = {'a', 'l', 't', 'g', 'm', 'p', 'q', 'u', 'o', 'x', 'A', 'f', '0', '1', '9', '#',
                              '&', ';', '-', '"', '\'', '<', '>', ' ', 0x00, 0x7F, 0x80, 0xA0, 0xE9, 0x20AC,
                              0xD83D, 0xDE00, 0xDC00, 0xFFFF};

struct Written {
    std::vector<uint16_t> units;
    bool dead;
    int32_t requests;  // made by the pass, after the first block
};

// failAt: the request of the pass that the Memory Manager refuses, 0 for none. In room,
// the buffer starts in firstBlock bytes of the caller's storage rather than a block.
Written RunPass(Utf16Pass pass, const unsigned char *data, int32_t n, int32_t firstBlock, int32_t failAt = 0,
                bool inRoom = false) {
    Utf16Buffer buffer;
    // Exactly the room, so that a write past it shows under the address sanitizer.
    const std::unique_ptr<unsigned char[]> room(new unsigned char[static_cast<size_t>(firstBlock)]);
    if (inRoom) {
        Utf16BufferInitIn(&buffer, room.get(), firstBlock);
    } else {
        EXPECT_TRUE(Utf16BufferInit(&buffer, firstBlock));
    }
    const int32_t requests = MemRequests();
    MemFailAt(failAt);
    pass(data, n, &buffer);
    MemFailAt(0);
    Written w{{}, !Utf16BufferLive(&buffer), MemRequests() - requests};
    if (w.dead) {
        EXPECT_EQ(buffer.count, 0);
        EXPECT_EQ(buffer.block, nullptr);
    }
    if (!w.dead) {
        const unsigned char *units = buffer.room != nullptr ? buffer.room : reinterpret_cast<unsigned char *>(*buffer.block);
        for (int32_t k = 0; k < buffer.count; ++k) w.units.push_back(UnitAt(units, k));
    }
    DisposeHandle(buffer.block);
    return w;
}

// Every length to 100, and a few long enough to grow a block several times.
std::vector<int32_t> Lengths() {
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 100; ++n) lengths.push_back(n);
    for (int32_t n : {2047, 2048, 2049, 6000}) lengths.push_back(n);
    return lengths;
}

struct Twins {
    std::string name;
    Utf16Pass plain;
    Utf16Pass fast;
};

// Each fast form this processor runs beside its twin.
std::vector<Twins> AllTwins() {
    std::vector<Twins> twins;
    for (Isa isa : ksweep::FastIsas()) {
        twins.push_back({std::string("encoder ") + IsaName(isa), EncodeUnitsPlain, EncodeUnitsFor(isa)});
        twins.push_back({std::string("decoder ") + IsaName(isa), DecodeUnitsPlain, DecodeUnitsFor(isa)});
    }
    return twins;
}

bool SameAsTwin(const Twins &t, const unsigned char *data, int32_t n, int32_t firstBlock, bool inRoom = false) {
    const Written plain = RunPass(t.plain, data, n, firstBlock, 0, inRoom);
    const Written fast = RunPass(t.fast, data, n, firstBlock, 0, inRoom);
    EXPECT_FALSE(plain.dead);
    EXPECT_FALSE(fast.dead);
    EXPECT_EQ(fast.units, plain.units);
    return !fast.dead && fast.units == plain.units;
}

}  // namespace

TEST(EntityPasses, FastFormsEqualTheirPlainTwins) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet / sizeof kAlphabet[0] - 1);
    for (const Twins &t : AllTwins()) {
        SCOPED_TRACE(t.name);
        for (int32_t n : Lengths()) {
            for (size_t align = 0; align < 8; ++align) {
                for (int sample = 0; sample < 4; ++sample) {
                    std::vector<unsigned char> bytes(align + 2 * static_cast<size_t>(n));
                    // Mostly plain letters in half the samples, so that runs of every length
                    // occur; mostly the alphabet in the others, as in text outside ASCII, so
                    // that blocks with every count of marks occur.
                    const uint32_t letters = sample % 2 == 0 ? 2 : 1;
                    for (int32_t k = 0; k < n; ++k) {
                        uint16_t unit = random() % 3 >= letters ? kAlphabet[pick(random)] : static_cast<uint16_t>('a' + random() % 26);
                        memcpy(bytes.data() + align + 2 * k, &unit, 2);
                    }
                    const unsigned char *data = bytes.data() + align;
                    for (int32_t firstBlock : {0, n, 2 * n, 2 * n + 8, 6 * n + 9}) {
                        SCOPED_TRACE("n=" + std::to_string(n) + " align=" + std::to_string(align) +
                                     " first block=" + std::to_string(firstBlock));
                        SameAsTwin(t, data, n, firstBlock);
                    }
                    // Room that the text fills, outgrows anywhere, or holds with the blocks'
                    // reach to spare.
                    for (int32_t room : {0, n, 2 * n + 8, 2 * n + 200}) {
                        SCOPED_TRACE("n=" + std::to_string(n) + " align=" + std::to_string(align) +
                                     " room=" + std::to_string(room));
                        SameAsTwin(t, data, n, room, true);
                    }
                }
            }
        }
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// One unit that needs work, or a unit beside it in value, at every place of a plain run:
// first, last and on both sides of every word and vector boundary. The short inputs also
// end right before an unreadable page, so a scan that reads past the text stops the test.
TEST(EntityPasses, FastFormsFindEveryUnitThatNeedsWork) {
    const uint16_t marks[] = {'"', '&', '\'', '<', '>', 0x80, 0x0100, 0xD83D, 0xE9, '%', '=', '?', 0x7F};
    ksweep::GuardedEnd guard;
    ASSERT_TRUE(guard.ok());
    for (const Twins &t : AllTwins()) {
        SCOPED_TRACE(t.name);
        for (size_t n : ksweep::Lengths()) {
            for (long at : ksweep::MarkPositions(n)) {
                for (uint16_t mark : marks) {
                    // Past the small lengths, the marks that reach each kind of rule.
                    if (n > 100 && mark != '&' && mark != '<' && mark != 0xE9 && mark != 0xD83D) continue;
                    std::string text;
                    for (size_t k = 0; k < n; ++k) {
                        const uint16_t unit = static_cast<long>(k) == at ? mark : static_cast<uint16_t>('a' + k % 26);
                        text.append(reinterpret_cast<const char *>(&unit), 2);
                    }
                    const int32_t units = static_cast<int32_t>(n);
                    for (size_t align = 0; align < 2; ++align) {
                        std::vector<unsigned char> block(align + text.size());
                        if (!text.empty()) memcpy(block.data() + align, text.data(), text.size());
                        ASSERT_TRUE(SameAsTwin(t, block.data() + align, units, 2 * units + 4096))
                            << "n=" << n << " at=" << at << " mark=" << mark << " align=" << align;
                    }
                    if (n <= 100) {
                        ASSERT_TRUE(SameAsTwin(t, guard.Place(text), units, 6 * units + 9))
                            << "n=" << n << " at=" << at << " mark=" << mark << " at a guard page";
                    }
                }
            }
        }
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// Each form grows its block in its own steps, so each is refused at each of its own
// requests in turn: it gives the whole text or nothing, the block thrown away.
TEST(EntityPasses, AtEveryFailurePointEachFormGivesAllOrNothing) {
    std::mt19937 random(97531);
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet / sizeof kAlphabet[0] - 1);
    for (const Twins &t : AllTwins()) {
        SCOPED_TRACE(t.name);
        for (int32_t n : {1, 6, 40, 300, 3000}) {
            std::vector<uint16_t> units(static_cast<size_t>(n));
            for (uint16_t &unit : units) unit = random() % 2 == 0 ? kAlphabet[pick(random)] : 'a';
            const auto *data = reinterpret_cast<const unsigned char *>(units.data());
            for (int32_t firstBlock : {0, 12, n}) {
                const Written whole = RunPass(t.plain, data, n, firstBlock);
                ASSERT_FALSE(whole.dead);
                for (const bool inRoom : {false, true}) {
                    for (const Utf16Pass pass : {t.plain, t.fast}) {
                        const int32_t requests = RunPass(pass, data, n, firstBlock, 0, inRoom).requests;
                        for (int32_t failAt = 1; failAt <= requests; ++failAt) {
                            const Written w = RunPass(pass, data, n, firstBlock, failAt, inRoom);
                            EXPECT_TRUE(w.dead || w.units == whole.units)
                                << "n=" << n << " first block=" << firstBlock << " refused=" << failAt
                                << (pass == t.plain ? " plain" : " fast") << (inRoom ? " in room" : "");
                            EXPECT_EQ(MemLiveBlocks(), 0);
                        }
                    }
                }
            }
        }
    }
}

// ASCII mark-up, whose blocks the encoders write unit by unit without a branch on the
// marks: runs of the longest text ('"') reach furthest past a block, and first blocks
// that barely fit make every block end near the room's end.
TEST(EntityPasses, FastEncodersWriteAsciiMarkupAsTheTwin) {
    const char16_t *const pieces[] = {u"<a href=\"x\">", u"</a>", u"&", u"'", u"\"\"\"\"\"\"\"\"\"", u"word ", u"<<>>", u"\n"};
    std::mt19937 random(8642);
    for (const Twins &t : AllTwins()) {
        if (t.name.rfind("encoder", 0) != 0) continue;
        SCOPED_TRACE(t.name);
        for (int32_t n : Lengths()) {
            for (size_t align = 0; align < 4; ++align) {
                std::u16string text;
                while (text.size() < static_cast<size_t>(n)) text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
                text.resize(static_cast<size_t>(n));
                std::vector<unsigned char> bytes(align + 2 * text.size());
                if (!text.empty()) memcpy(bytes.data() + align, text.data(), 2 * text.size());
                for (int32_t firstBlock : {0, 2 * n, 6 * n, 12 * n + 8}) {
                    SCOPED_TRACE("n=" + std::to_string(n) + " align=" + std::to_string(align) +
                                 " first block=" + std::to_string(firstBlock));
                    SameAsTwin(t, bytes.data() + align, n, firstBlock);
                }
            }
        }
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// A long text may have its first block renewed from a sample of four windows: where the
// windows are like the rest, unlike it either way, or where the text is plain, each
// encoder writes the twin's units, and refused at each of its requests in turn, including
// the renewal, it gives them all or nothing.
TEST(EntityPasses, EncodersSizingTheirBlockFromASampleGiveAllOrNothing) {
    constexpr int32_t n = (1 << 17) + 1000;
    const auto inWindow = [](int32_t k) { return k % (n / 4) < 1024; };
    const struct {
        const char *name;
        bool (*outside)(int32_t k, bool window);  // whether unit k is outside ASCII
    } texts[] = {
        {"like its windows", [](int32_t k, bool) { return k % 5 != 0; }},
        {"outside ASCII in the windows only", [](int32_t, bool window) { return window; }},
        {"outside ASCII but in the windows", [](int32_t, bool window) { return !window; }},
        {"ASCII", [](int32_t, bool) { return false; }},
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.name);
        std::vector<uint16_t> units(n);
        for (int32_t k = 0; k < n; ++k) {
            units[k] = text.outside(k, inWindow(k)) ? static_cast<uint16_t>(0x4E00 + k % 0x5000) : "ab<c&d e"[k % 8];
        }
        const auto *data = reinterpret_cast<const unsigned char *>(units.data());
        const int32_t firstBlock = 2 * n + n / 2;
        const Written whole = RunPass(EncodeUnitsPlain, data, n, firstBlock);
        ASSERT_FALSE(whole.dead);
        for (Isa isa : ksweep::FastIsas()) {
            SCOPED_TRACE(IsaName(isa));
            const Written fast = RunPass(EncodeUnitsFor(isa), data, n, firstBlock);
            EXPECT_FALSE(fast.dead);
            EXPECT_TRUE(fast.units == whole.units);
            for (int32_t failAt = 1; failAt <= fast.requests; ++failAt) {
                const Written w = RunPass(EncodeUnitsFor(isa), data, n, firstBlock, failAt);
                EXPECT_TRUE(w.dead || w.units == whole.units) << "refused=" << failAt;
            }
        }
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// Every code unit and every surrogate pair, at every place in a block of eight: the
// reference of each is written as its twin writes it (names, decimal digits of every
// count from three to seven, the apostrophe, lone halves).
TEST(EntityPasses, FastEncodersWriteEveryUnitAndPairAsTheTwin) {
    std::vector<uint16_t> units;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        units.push_back(static_cast<uint16_t>(c));
        if (c % 7 == 0) units.push_back('a');
    }
    for (uint32_t high = 0xD800; high <= 0xDBFF; ++high) {
        for (uint32_t low = 0xDC00; low <= 0xDFFF; ++low) {
            units.push_back(static_cast<uint16_t>(high));
            units.push_back(static_cast<uint16_t>(low));
            if (low % 3 == 0) units.push_back('b');
        }
    }
    const auto *data = reinterpret_cast<const unsigned char *>(units.data());
    const auto n = static_cast<int32_t>(units.size());
    for (Isa isa : ksweep::FastIsas()) {
        SCOPED_TRACE(IsaName(isa));
        const Written plain = RunPass(EncodeUnitsPlain, data, n, 2 * n + 4096);
        const Written fast = RunPass(EncodeUnitsFor(isa), data, n, 2 * n + 4096);
        ASSERT_EQ(fast.units.size(), plain.units.size());
        EXPECT_TRUE(fast.units == plain.units);
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// Text made of whole and broken references among plain units, so that names of every
// length, numbers in both bases, texts one unit too long, a ';' missing or early, units
// outside ASCII in place of a letter and numbers that take an '&' with them fall at every
// position of a block, every length to 100 and every alignment.
TEST(EntityPasses, FastDecodersReadReferencesAsTheTwin) {
    std::vector<std::u16string> pieces;
    for (const HtmlEntity *row = HtmlEntityTable; row->code != 0; ++row) {
        const std::string name = row->name;
        std::u16string whole = u"&" + std::u16string(name.begin(), name.end()) + u";";
        pieces.push_back(whole);
        pieces.push_back(whole.substr(0, whole.size() - 1));  // no ';'
        std::u16string changed = whole;
        changed[1 + name.size() / 2] = static_cast<char16_t>(changed[1 + name.size() / 2] + 0x100);
        pieces.push_back(changed);
        if (name.size() < 8) pieces.push_back(whole.substr(0, whole.size() - 1) + u"a;");  // one letter more
    }
    for (const char16_t *numeric : {u"&#65;", u"&#x41;", u"&#X41;", u"&#0;", u"&#1114111;", u"&#1114112;",
                                    u"&#x10FFFF;", u"&#xD83D;", u"&#65abc;", u"&#6-5;", u"&#;", u"&#x;", u"&#00000065;",
                                    u"&#65", u"&#65 ", u"&#65&;", u"&#6&lt;", u"&#1&&;"}) {
        pieces.push_back(numeric);
    }
    for (const char16_t *other :
         {u"&", u";", u"&&", u"&;", u"#", u"x", u"7", u"a", u"lt", u"amp;", u"\u00E9", u"\u0100"}) {
        pieces.push_back(other);
    }
    std::mt19937 random(2468);
    for (const Twins &t : AllTwins()) {
        if (t.name.rfind("decoder", 0) != 0) continue;
        SCOPED_TRACE(t.name);
        for (int32_t n : Lengths()) {
            for (size_t align = 0; align < 8; ++align) {
                for (int sample = 0; sample < 4; ++sample) {
                    std::u16string text;
                    while (text.size() < static_cast<size_t>(n)) {
                        text += random() % 4 == 0 ? std::u16string(1 + random() % 20, u'a')
                                                  : pieces[random() % pieces.size()];
                    }
                    text.resize(static_cast<size_t>(n));
                    std::vector<unsigned char> bytes(align + 2 * text.size());
                    if (!text.empty()) memcpy(bytes.data() + align, text.data(), 2 * text.size());
                    for (int32_t firstBlock : {0, n, 2 * n + 4096}) {
                        SCOPED_TRACE("n=" + std::to_string(n) + " align=" + std::to_string(align) +
                                     " first block=" + std::to_string(firstBlock));
                        SameAsTwin(t, bytes.data() + align, n, firstBlock);
                    }
                }
            }
        }
    }
    EXPECT_EQ(MemLiveBlocks(), 0);
}
