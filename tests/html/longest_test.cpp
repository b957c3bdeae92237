// Output that fits the largest host string is given whole, however close it comes: the
// buffers' margins must not turn it into nil. The host is a stand-in that hands the
// plug-in's own records back instead of copying gigabytes: it converts a string to
// itself and checks what it is asked to build in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "html/html.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"
#include "tests/frame/longest_text.h"

namespace {

constexpr int64_t kChunk = LongestText::kChunk;

// What the stand-in host saw.
struct Built {
    int64_t length;
    bool matches;  // every byte equal to the chunk's byte at the same place
    uint32_t encoding;
};

const unsigned char *gChunk = nullptr;  // the pattern that the built bytes must repeat
Built gBuilt;
HostStringRecord gResult;

extern "C" {

HostString StandInBuild(const char *bytes, int32_t length) {
    gBuilt = {length, true, 0};
    for (int64_t at = 0; at < length; at += kChunk) {
        const size_t n = static_cast<size_t>(length - at < kChunk ? length - at : kChunk);
        if (memcmp(bytes + at, gChunk, n) != 0) gBuilt.matches = false;
    }
    gResult = HostStringRecord{};
    gResult.length = length;
    return &gResult;
}

void StandInSetEncoding(HostString, uint32_t encoding) { gBuilt.encoding = encoding; }
HostString StandInConvert(HostString s, uint32_t) { return s; }
void StandInUnlock(HostString) {}

void *StandInResolve(const char *name) {
    const std::string n = name;
    if (n == "REALBuildString") return reinterpret_cast<void *>(StandInBuild);
    if (n == "REALSetStringEncoding") return reinterpret_cast<void *>(StandInSetEncoding);
    if (n == "REALConvertString") return reinterpret_cast<void *>(StandInConvert);
    if (n == "REALUnlockString") return reinterpret_cast<void *>(StandInUnlock);
    return nullptr;
}

}  // extern "C"

class HtmlLongest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (!LongestText::FitsThisProcess()) GTEST_SKIP() << LongestText::kTooBig;
        BindingReset();
        BindingSetResolver(StandInResolve);
    }
    void TearDown() override {
        gChunk = nullptr;
        CoreTest::TearDown();
    }

    // Lays the text, unit repeated (in memory order), over the span.
    void MapTextOf(const std::string &unit) {
        ASSERT_NO_FATAL_FAILURE(text_.Map(unit));
        gChunk = text_.Chunk();
    }

    // Lengths are even where the unit has two bytes, so the text starts on a whole unit.
    HostString TextOf(int64_t length, uint32_t encoding) { return text_.Text(length, encoding); }

    void ExpectWhole(HostString result, int64_t length, uint32_t encoding) {
        ASSERT_EQ(result, &gResult);
        EXPECT_EQ(gBuilt.length, length);
        EXPECT_TRUE(gBuilt.matches);
        EXPECT_EQ(gBuilt.encoding, encoding);
        EXPECT_EQ(MemLiveBlocks(), 0);
    }

    LongestText text_;
};

constexpr int64_t kMax = INT32_MAX;

// Tag-free text where the byte buffer's margin of 4 first reaches past the largest block,
// and the largest string.
TEST_F(HtmlLongest, TagRemovalGivesTagFreeTextWholeUpToTheLargestString) {
    ASSERT_NO_FATAL_FAILURE(MapTextOf("a"));
    HostStringRecord replacement{};
    const unsigned char star[2] = {0, '*'};
    replacement.storage = star;
    replacement.length = 1;
    SCOPED_TRACE("without a replacement");
    ExpectWhole(RemoveHTMLTagsQLX(TextOf(kMax - 3, EncodingUTF8)), kMax - 3, EncodingUTF8);
    SCOPED_TRACE("with one");
    ExpectWhole(RemoveHTMLTagsWithQLX(TextOf(kMax, EncodingUTF8), &replacement), kMax, EncodingUTF8);
}

// Plain ASCII units pass both coders unchanged: text where the UTF-16 buffer's margin of 8
// first reaches past the largest block, and the most units a host string holds.
TEST_F(HtmlLongest, EntityCodersGivePlainTextWholeUpToTheLargestString) {
    const uint16_t a = 'a';
    ASSERT_NO_FATAL_FAILURE(MapTextOf(std::string(reinterpret_cast<const char *>(&a), 2)));
    struct Row {
        const char *name;
        HostString (*function)(HostString);
        int64_t units;
    };
    const Row rows[] = {
        {"encoder, margin past the largest block", EncodingToHTMLQLX, (kMax + 1) / 2 - 4},
        {"decoder, largest", DecodingFromHTMLQLX, kMax / 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ExpectWhole(row.function(TextOf(2 * row.units, EncodingUTF16)), 2 * row.units, EncodingUTF16);
    }
}

}  // namespace
