// The registry's rules: best first and plain last, every record complete, the choice
// the best record the processor runs, and the cap holding every later choice down; and
// every record the processor runs giving the plain record's results in every slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/compare_scan.h"
#include "bytes/count_scan.h"
#include "charsets/code_page_codec.h"
#include "frame/buffers.h"
#include "frame/cpu.h"
#include "hex/hex_kernels.h"
#include "html/ready_scan.h"
#include "html/tag_strip.h"
#include "html/utf16_pass.h"
#include "platform/memory_manager.h"
#include "transfer/qp_codec.h"
#include "transfer/url_codec.h"

TEST(KernelSets, ListedBestFirstWithPlainLastAndNamesTheFormsRunHere) {
    const KernelSetList sets = KernelSets();
    ASSERT_GE(sets.count, 2u);
    EXPECT_EQ(sets.first[sets.count - 1]->isa, Isa::Plain);
    std::string ran;
    for (size_t k = 0; k < sets.count; ++k) {
        const KernelSet &s = *sets.first[k];
        SCOPED_TRACE(s.name);
        if (k > 0) {
            EXPECT_LT(static_cast<int>(s.isa), static_cast<int>(sets.first[k - 1]->isa));
        }
        EXPECT_EQ(IsaName(s.isa), std::string(s.name));
        const void *slots[] = {s.ascii,          s.bitwise,        s.count,     s.codePages, s.hex,
                               s.htmlReady,      s.stripTags,      s.encodeEntities, s.decodeEntities,
                               s.encodeUrl,      s.decodeUrl,      s.encodeQp,  s.decodeQp,      s.compare};
        for (const void *slot : slots) EXPECT_NE(slot, nullptr);
        if (s.runs()) ran += std::string(ran.empty() ? "" : " ") + s.name;
    }
    EXPECT_TRUE(KernelsFor(Isa::Plain).runs());
    std::printf("kernel forms run on this processor: %s\n", ran.c_str());
}

TEST(KernelSets, ChoiceIsTheBestThatRunsAndTheCapHoldsLaterChoicesDown) {
    const KernelSet *best = nullptr;
    for (const KernelSet *s : KernelSets()) {
        if (s->runs()) {
            best = s;
            break;
        }
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(&Kernels(), best);
    EXPECT_EQ(IsaBest(), best->isa);
    EXPECT_TRUE(IsaSupported(best->isa));
    for (const KernelSet *s : KernelSets()) {
        IsaCap(s->isa);
        // The cap is the set itself where it runs, else the best that runs below it.
        EXPECT_EQ(&Kernels(), &KernelsFor(s->isa)) << s->name;
        EXPECT_LE(static_cast<int>(Kernels().isa), static_cast<int>(s->isa)) << s->name;
    }
    IsaCap(Isa::Plain);
    EXPECT_EQ(Kernels().isa, Isa::Plain);
    IsaCap(best->isa);
    EXPECT_EQ(&Kernels(), best);
}

namespace {

// Text that sends every family down its slow paths and its fast ones: mark-up,
// references, escapes, line breaks, controls, bytes of every high value, runs of plain
// text long enough for whole vectors.
std::string MixedText() {
    std::string s;
    for (int k = 0; k < 6; ++k) {
        s += "<p class=\"x\">Tom &amp; Jerry's caf\xC3\xA9 &#233; 100%2B =41=\r\n\t\x01 a+b</p>";
        s += std::string(40 + k, 'e') + "the theme ";
        for (int b = 0x70 + 16 * k; b < 0x90 + 16 * k; ++b) s.push_back(static_cast<char>(b));
    }
    return s;
}

const unsigned char *U(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

std::string Bytes(ByteBuffer &b) {
    std::string s = b.block == nullptr ? "(dead)" : std::string(*b.block, static_cast<size_t>(b.used));
    DisposeHandle(b.block);
    return s;
}

std::string Units(Utf16Buffer &b) {
    std::string s = b.block == nullptr ? "(dead)" : std::string(*b.block, 2 * static_cast<size_t>(b.count));
    DisposeHandle(b.block);
    return s;
}

// Every slot of a record through one input, as bytes, so that two records compare whole.
std::vector<std::string> RunEverySlot(const KernelSet &k) {
    const std::string text = MixedText();
    const unsigned char *p = U(text);
    const size_t n = text.size();
    std::vector<std::string> got;
    for (int mode = 0; mode < 3; ++mode) got.push_back(std::to_string(k.ascii->inRange[mode](p, n)));
    std::string out(4 * n + 16, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    k.ascii->replace(o, p, n, '.');
    got.push_back(out.substr(0, n));
    for (int op = 0; op < 3; ++op) {
        k.bitwise->combine[op](o, p, p + 7, n - 7);
        got.push_back(out.substr(0, n - 7));
    }
    for (const char *f : {"e", "the ", "ee", "</p>"}) {
        got.push_back(std::to_string(CountOccurrences(*k.count, p, n, U(f), strlen(f))));
    }
    for (bool cp1252 : {false, true}) {
        k.codePages->decode(p, n, CodePageOf(cp1252), out.data());
        got.push_back(out.substr(0, 2 * n));
        const std::string units = out.substr(0, 2 * n);
        got.push_back(out.substr(0, k.codePages->encode(U(units), n, CodePageOf(cp1252), out.data())));
    }
    k.hex->encode(out.data(), p, n);
    got.push_back(out.substr(0, 2 * n));
    k.hex->decode(o, p, n / 2);
    got.push_back(out.substr(0, n / 2));
    k.hex->lines(o, p, n / kHexLineBytes, ' ', '\n');
    got.push_back(out.substr(0, 3 * kHexLineBytes * (n / kHexLineBytes)));
    got.push_back(std::to_string(k.htmlReady->ready(p, n)) + std::to_string(k.htmlReady->ready(p + n - 20, 20)));
    ByteBuffer bytes;
    EXPECT_TRUE(ByteBufferInit(&bytes, 64));
    k.stripTags->strip(p, static_cast<int32_t>(n), U("NL"), 2, &bytes);
    got.push_back(Bytes(bytes));
    std::string stripped(static_cast<size_t>(StripRoom(static_cast<int32_t>(n), 2)), '\0');
    stripped.resize(k.stripTags->into(p, static_cast<int32_t>(n), U("NL"), 2, reinterpret_cast<unsigned char *>(stripped.data())));
    got.push_back(stripped);
    Utf16Buffer units;
    for (const Utf16Pass *pass : {k.encodeEntities, k.decodeEntities}) {
        EXPECT_TRUE(Utf16BufferInit(&units, 64));
        (*pass)(p, static_cast<int32_t>(n / 2), &units);
        got.push_back(Units(units));
    }
    for (bool form : {false, true}) {
        got.push_back(out.substr(0, (*k.encodeUrl)(p, n, form, o)));
        got.push_back(out.substr(0, (*k.decodeUrl)(p, n, form, o)));
    }
    EXPECT_TRUE(ByteBufferInit(&bytes, 64));
    (*k.encodeQp)(p, static_cast<int32_t>(n), 20, &bytes);
    got.push_back(Bytes(bytes));
    got.push_back(out.substr(0, (*k.decodeQp)(p, n, o)));
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
        std::string other = text;
        other[at] = static_cast<char>(other[at] ^ 0x80);
        got.push_back(std::to_string(k.compare->compare(p, U(other), n) < 0) + std::to_string(k.compare->compare(p, p, n)));
    }
    return got;
}

std::vector<const KernelSet *> SetsRunHere() {
    std::vector<const KernelSet *> sets;
    for (const KernelSet *s : KernelSets()) {
        if (s->runs()) sets.push_back(s);
    }
    return sets;
}

class EveryFormRunHere : public ::testing::TestWithParam<const KernelSet *> {};

}  // namespace

// Each record's slots hold the families they name: a slot that held another family's
// kernels, or a form that strayed from its twin, would differ from plain here. The
// test's names list the forms this processor runs.
TEST_P(EveryFormRunHere, GivesWhatThePlainRecordGivesInEverySlot) {
    const std::vector<std::string> want = RunEverySlot(KernelsFor(Isa::Plain));
    const std::vector<std::string> got = RunEverySlot(*GetParam());
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "result " << k;
    EXPECT_EQ(MemLiveBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(KernelSets, EveryFormRunHere, ::testing::ValuesIn(SetsRunHere()),
                         [](const ::testing::TestParamInfo<const KernelSet *> &info) { return std::string(info.param->name); });
