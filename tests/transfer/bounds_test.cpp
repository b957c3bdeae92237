// The decoders' escapes and the line-break pairs look ahead; at the end of the input
// they must look no further. Each input here ends right before an unreadable page, so a
// read of even one byte past it stops the test. The functions are called in the linked
// core, since only a record made here can have storage that ends at a page.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devhost/devhost.h"
#include "tests/frame/core_fixture.h"
#include "tests/harness.h"
#include "transfer/transfer.h"

namespace {

class TransferBounds : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *map = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        map_ = static_cast<unsigned char *>(map);
        ASSERT_EQ(mprotect(map_ + page_, page_, PROT_NONE), 0);
    }
    void TearDown() override {
        munmap(map_, 2 * page_);
        CoreTest::TearDown();
    }
    // A record whose text is bytes and whose storage ends where the guard page begins.
    HostString AtPageEnd(const std::string &bytes) {
        unsigned char *storage = map_ + page_ - bytes.size() - 1;
        storage[0] = 0;
        memcpy(storage + 1, bytes.data(), bytes.size());
        record_ = HostStringRecord{};
        record_.storage = storage;
        record_.length = static_cast<int32_t>(bytes.size());
        record_.encoding = EncodingUnknown;
        return &record_;
    }
    // The result's bytes, "(nil)" for nil; the result is released.
    static std::string Take(HostString result) {
        if (result == nullptr) return "(nil)";
        std::string bytes = devhost::Bytes(result);
        devhost::Release(result);
        return bytes;
    }

    size_t page_ = 0;
    unsigned char *map_ = nullptr;
    HostStringRecord record_{};
};

struct BoundsCase {
    const char *input;
    const char *expected;  // as hex
};

}  // namespace

TEST_F(TransferBounds, UrlDecodingStopsAtTheEnd) {
    const BoundsCase cases[] = {{"%", "00"}, {"a%", "61 00"}, {"a%4", "61 40"}, {"%41", "41"}, {"+", "20"}};
    for (const BoundsCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(rbtest::Hex(Take(DecodingFromURL2QLX(AtPageEnd(c.input), 1))), c.expected);
    }
    EXPECT_EQ(Take(EncodingToURL2QLX(AtPageEnd("a \xFF"), 1)), "a+%FF");
}

TEST_F(TransferBounds, QuotedPrintableStopsAtTheEnd) {
    const BoundsCase decodings[] = {{"a=", "61"},   {"a=4", "61"}, {"=41", "41"},  {"a= ", "61"},
                                    {"a= x", "61"}, {"a=\r", "61"}, {"a\r", "61 0A"}, {"a\n", "61 0A"}};
    for (const BoundsCase &c : decodings) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(rbtest::Hex(Take(DecodingFromQuotedPrintableQLX(AtPageEnd(c.input)))), c.expected);
    }
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a \r"))), "a=20\r\n");
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a\n"))), "a\r\n");
    EXPECT_EQ(Take(EncodingToQuotedPrintable1QLX(AtPageEnd("a "))), "a =\r\n");
}
