// The word-wise ways of the bitwise routine must stop at the last byte of a and of b,
// each of which ends right before an unreadable page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bytes/bytes.h"
#include "devhost/devhost.h"
#include "hex/hex.h"
#include "tests/frame/guard_page_fixture.h"
#include "tests/harness.h"

namespace {

class BytesBounds : public GuardPageTest {};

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
