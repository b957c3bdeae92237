// Output that fits the largest host string is given whole, however close it comes: the
// buffers' margins must not turn it into nil. The text is one small page-cache chunk
// mapped over and over up to the end of a 2 GiB span, and the host is a stand-in that
// hands the plug-in's own records back instead of copying gigabytes: it converts a
// string to itself and checks what it is asked to build in place.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "html/html.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"

namespace {

constexpr size_t kChunk = size_t{1} << 20;
constexpr size_t kSpan = size_t{1} << 31;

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
        const size_t n = length - at < static_cast<int64_t>(kChunk) ? static_cast<size_t>(length - at) : kChunk;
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
        BindingReset();
        BindingSetResolver(StandInResolve);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        reserved_ = 2 * kSpan + page;
        void *map = mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        base_ = static_cast<unsigned char *>(map);
    }
    void TearDown() override {
        if (base_ != nullptr) munmap(base_, reserved_);
        gChunk = nullptr;
        CoreTest::TearDown();
    }

    // Lays the chunk, made of unit repeated (in memory order), over the whole span.
    void MapChunkOf(const std::string &unit) {
        std::string pattern;
        while (pattern.size() < kChunk) pattern += unit;
        pattern.resize(kChunk);
        FILE *chunk = tmpfile();
        ASSERT_NE(chunk, nullptr);
        ASSERT_EQ(fwrite(pattern.data(), 1, kChunk, chunk), kChunk);
        ASSERT_EQ(fflush(chunk), 0);
        for (size_t at = kSpan; at < 2 * kSpan; at += kChunk) {
            void *part = mmap(base_ + at, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fileno(chunk), 0);
            ASSERT_NE(part, MAP_FAILED);
        }
        fclose(chunk);
        gChunk = base_ + kSpan;
    }

    // A record whose text of length bytes ends with the span. Lengths are even where the
    // unit has two bytes, so the text starts on a whole unit.
    HostString TextOf(int64_t length, uint32_t encoding) {
        record_ = HostStringRecord{};
        record_.storage = base_ + 2 * kSpan - static_cast<size_t>(length) - 1;
        record_.length = static_cast<int32_t>(length);
        record_.encoding = encoding;
        return &record_;
    }

    void ExpectWhole(HostString result, int64_t length, uint32_t encoding) {
        ASSERT_EQ(result, &gResult);
        EXPECT_EQ(gBuilt.length, length);
        EXPECT_TRUE(gBuilt.matches);
        EXPECT_EQ(gBuilt.encoding, encoding);
        EXPECT_EQ(MemLiveBlocks(), 0);
    }

    unsigned char *base_ = nullptr;
    size_t reserved_ = 0;
    HostStringRecord record_{};
};

constexpr int64_t kMax = INT32_MAX;

// Tag-free text where the byte buffer's margin of 4 first reaches past the largest block,
// and the largest string.
TEST_F(HtmlLongest, TagRemovalGivesTagFreeTextWholeUpToTheLargestString) {
    MapChunkOf("a");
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
    MapChunkOf(std::string(reinterpret_cast<const char *>(&a), 2));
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
