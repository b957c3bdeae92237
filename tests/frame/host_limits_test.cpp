// What the plug-in does at the edges of what a host hands it: strings too long for any
// result, and converted copies whose length is negative. Driven in the linked core, with
// records and host functions made here.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "bytes/bytes.h"
#include "charsets/charsets.h"
#include "devhost/devhost.h"
#include "frame/buffers.h"
#include "hex/hex.h"
#include "html/html.h"
#include "platform/heap.h"
#include "platform/memory_manager.h"
#include "tests/frame/core_fixture.h"

namespace {

// Text that is never read: the lengths below are checked before any byte is.
const unsigned char kUnread[] = "\0abc";

HostStringRecord Record(int32_t length) { return HostStringRecord{0, kUnread, 0, length, EncodingUnknown}; }

class HostLimits : public CoreTest {};

}  // namespace

// A result that would pass the host's largest length is nil at once: no block is taken.
TEST_F(HostLimits, ResultsPastTheLargestLengthGiveNilBeforeAnyAllocation) {
    constexpr int32_t kHalf = int32_t{1} << 30;  // twice this passes 2^31 - 1
    HostStringRecord half = Record(kHalf);
    HostStringRecord largest = Record(INT32_MAX);
    HostStringRecord one = Record(1);
    struct Case {
        const char *name;
        HostString (*call)(HostString a, HostString b);
        HostString a, b;
    };
    const Case cases[] = {
        {"hex digits of 2^30 bytes", [](HostString a, HostString) { return EncodingToHexQLX(a); }, &half, nullptr},
        {"ISO 8859-1 as UTF-16", [](HostString a, HostString) { return DecodingFromISO8859QLX(a); }, &half, nullptr},
        {"Windows-1252 as UTF-16", [](HostString a, HostString) { return DecodingFromCP1252QLX(a); }, &half, nullptr},
        {"two parts one past the largest", [](HostString a, HostString b) { return ConcatBinaryStrings2QLX(a, b); },
         &largest, &one},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t heap = HeapRequests();
        const int32_t mem = MemRequests();
        EXPECT_EQ(c.call(c.a, c.b), nullptr);
        EXPECT_EQ(HeapRequests(), heap);
        EXPECT_EQ(MemRequests(), mem);
    }
}

// A block asked for past the largest length is asked for at the largest.
TEST_F(HostLimits, StartBlockAsksForNoMoreThanTheLargestLength) {
    Handle block = nullptr;
    int32_t capacity = -1;
    MemFailAt(1);
    EXPECT_FALSE(StartBlock(&block, &capacity, int64_t{INT32_MAX} + 1));
    MemFailAt(0);
    EXPECT_EQ(MemLastAskedSize(), INT32_MAX);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(capacity, 0);
}

namespace {

// A host whose conversion hands back one record of this process, of any length.
const unsigned char kConvertedStorage[] = "\0xyz";
HostStringRecord gConverted;
int gConversions = 0;
int gConvertedReleases = 0;
void (*gHostUnlock)(HostString) = nullptr;

HostString OddConvert(HostString, uint32_t encoding) {
    ++gConversions;
    gConverted = HostStringRecord{0, kConvertedStorage, 0, gConverted.length, encoding};
    return &gConverted;
}

void OddUnlock(HostString s) {
    if (s == &gConverted) {
        ++gConvertedReleases;
    } else {
        gHostUnlock(s);
    }
}

void *OddResolver(const char *name) {
    const std::string n = name;
    if (n == "REALConvertString") return reinterpret_cast<void *>(OddConvert);
    if (n == "REALUnlockString") return reinterpret_cast<void *>(OddUnlock);
    return devhost::Resolve(name);
}

// The result's bytes; the converted copy handed back as the result counts as released.
std::string Show(HostString r) {
    if (r == nullptr) return "nil";
    if (r == &gConverted) {
        ++gConvertedReleases;
        return "the converted copy";
    }
    std::string bytes = devhost::Bytes(r);
    devhost::Release(r);
    return bytes;
}

class OddConversions : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        BindingReset();
        BindingSetResolver(OddResolver);
        gHostUnlock = reinterpret_cast<void (*)(HostString)>(devhost::Resolve("REALUnlockString"));
    }
};

}  // namespace

// A converted copy with a negative length holds no text, as an empty one; either way each
// copy is released once.
TEST_F(OddConversions, NegativeLengthOfAConvertedCopyReadsAsEmpty) {
    struct Case {
        const char *name;
        std::string (*call)(HostString a, HostString b);
    };
    const Case cases[] = {
        {"EncodingToHTMLQLX", [](HostString a, HostString) { return Show(EncodingToHTMLQLX(a)); }},
        {"DecodingFromHTMLQLX", [](HostString a, HostString) { return Show(DecodingFromHTMLQLX(a)); }},
        {"RemoveHTMLTagsQLX", [](HostString a, HostString) { return Show(RemoveHTMLTagsQLX(a)); }},
        {"RemoveHTMLTagsWithQLX", [](HostString a, HostString b) { return Show(RemoveHTMLTagsWithQLX(a, b)); }},
        {"EncodingToISO8859QLX", [](HostString a, HostString) { return Show(EncodingToISO8859QLX(a)); }},
        {"EncodingToCP1252QLX", [](HostString a, HostString) { return Show(EncodingToCP1252QLX(a)); }},
        {"StrCompCharactersQLX", [](HostString a, HostString b) { return std::to_string(StrCompCharactersQLX(a, b)); }},
    };
    HostString a = devhost::NewText("<b>a</b>");
    HostString b = devhost::NewText("b", EncodingUTF16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gConverted.length = 0;
        const std::string empty = c.call(a, b);
        for (int32_t length : {-1, INT32_MIN}) {
            SCOPED_TRACE(length);
            gConverted.length = length;
            gConversions = 0;
            gConvertedReleases = 0;
            EXPECT_EQ(c.call(a, b), empty);
            EXPECT_GT(gConversions, 0);
            EXPECT_EQ(gConvertedReleases, gConversions);
        }
    }
    devhost::Release(a);
    devhost::Release(b);
    EXPECT_EQ(HeapLiveBlocks(), 0);
    EXPECT_EQ(MemLiveBlocks(), 0);
}
