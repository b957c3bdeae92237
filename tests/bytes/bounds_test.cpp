// The word-wise ways of the bitwise routine must stop at the last byte of a and of b.
// Each string here ends right before an unreadable page, so a read of even one byte past
// it stops the test. The functions are called in the linked core, since only a record
// made here can have storage that ends at a page.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bytes/bytes.h"
#include "devhost/devhost.h"
#include "hex/hex.h"
#include "tests/frame/core_fixture.h"
#include "tests/harness.h"

namespace {

// Two strings, each in a page of its own with a guard page behind it.
class BytesBounds : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *map = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        map_ = static_cast<unsigned char *>(map);
        ASSERT_EQ(mprotect(map_ + page_, page_, PROT_NONE), 0);
        ASSERT_EQ(mprotect(map_ + 3 * page_, page_, PROT_NONE), 0);
    }
    void TearDown() override {
        munmap(map_, 4 * page_);
        CoreTest::TearDown();
    }
    // String k (0 or 1) holding bytes, its text ending where a guard page begins.
    HostString AtPageEnd(int k, const std::string &bytes) {
        unsigned char *storage = map_ + (2 * k + 1) * page_ - bytes.size() - 1;
        storage[0] = 0;
        memcpy(storage + 1, bytes.data(), bytes.size());
        records_[k] = HostStringRecord{};
        records_[k].storage = storage;
        records_[k].length = static_cast<int32_t>(bytes.size());
        records_[k].encoding = EncodingUnknown;
        return &records_[k];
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
    HostStringRecord records_[2] = {};
};

}  // namespace

TEST_F(BytesBounds, BitwiseReadsNoFurtherThanAOrB) {
    for (size_t la = 1; la <= 9; ++la) {
        for (size_t lb : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17}) {
            SCOPED_TRACE("la=" + std::to_string(la) + " lb=" + std::to_string(lb));
            const std::string a = std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99", 9).substr(0, la);
            const std::string b = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x20", 17)
                                      .substr(0, lb);
            std::string expected;
            for (size_t i = 0; i < la; ++i) expected.push_back(static_cast<char>(a[i] ^ b[i % lb]));
            EXPECT_EQ(Take(StringXORQLX(AtPageEnd(0, a), AtPageEnd(1, b))), expected);
        }
    }
}

TEST_F(BytesBounds, HexReadsNoFurtherThanTheirTexts) {
    EXPECT_EQ(Take(DecodingFromHexQLX(AtPageEnd(0, "414"))), "A");
    EXPECT_EQ(Take(EncodingToHexQLX(AtPageEnd(0, "\xAB"))), "AB");
    EXPECT_EQ(Take(HexstringQLX(AtPageEnd(0, "A"), 3, 2, nullptr, nullptr, nullptr, AtPageEnd(1, "xy"))), "41xyxy");
}
