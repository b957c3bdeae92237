// The plug-in draws from the process's one C library generator, so a test can seed it
// and replay the same sequence itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/harness.h"

using namespace rbtest::calls;

namespace {

std::string Replay(unsigned seed, size_t n, bool ascii) {
    srand(seed);
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        int v = rand();
        s.push_back(static_cast<char>(ascii ? 32 + v % 96 : v % 256));
    }
    return s;
}

}  // namespace

TEST(RandomBytesStringQLX, LengthOfZeroOrLessIsNil) {
    EXPECT_TRUE(Call("RandomBytesStringQLX", {Int(0)}).isNil);
    EXPECT_TRUE(Call("RandomBytesStringQLX", {Int(-5), Bool(true)}).isNil);
    EXPECT_TRUE(Call("RandomBytesStringQLX", {Int(INT32_MIN)}).isNil);
    EXPECT_EQ(Call("RandomBytesStringQLX", {Int(1)}).bytes.size(), 1u);
}

// The n-th byte comes from the n-th value drawn, and a call goes on where the last one
// stopped.
TEST(RandomBytesStringQLX, EachByteIsTheNextRandValue) {
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        const std::string expected = Replay(20240611u, 5000, ascii);
        srand(20240611u);
        rbtest::Result first = Call("RandomBytesStringQLX", {Int(1000), Bool(ascii)});
        rbtest::Result rest = Call("RandomBytesStringQLX", {Int(4000), Bool(ascii)});
        EXPECT_EQ(first.bytes + rest.bytes, expected);
        EXPECT_EQ(first.encoding, ascii ? EncodingASCII : EncodingUnknown);
    }
}

TEST(RandomBytesStringQLX, AsciiCoversSpaceToDeleteAndNothingElse) {
    const std::string s = Call("RandomBytesStringQLX", {Int(20000), Bool(true)}).bytes;
    ASSERT_EQ(s.size(), 20000u);
    for (unsigned char c : s) ASSERT_TRUE(c >= 0x20 && c <= 0x7F) << int(c);
    EXPECT_NE(s.find('\x7F'), std::string::npos);
    EXPECT_NE(s.find(' '), std::string::npos);
}

TEST(RandomBytesStringQLX, DefaultIsBinaryOverEveryByteValue) {
    rbtest::Result r = Call("RandomBytesStringQLX", {Int(20000)});
    EXPECT_EQ(r.encoding, EncodingUnknown);
    bool seen[256] = {};
    for (unsigned char c : r.bytes) seen[c] = true;
    EXPECT_TRUE(seen[0x00] && seen[0x7F] && seen[0x80] && seen[0xFF]);
}

// The host's boolean is one byte that is true whenever it is not 0, so a byte of 2 or
// 0xFF asks for ASCII as 1 does. Called the way the host calls, through the registered
// function with the argument as a plain byte.
TEST(RandomBytesStringQLX, AnyNonZeroByteMeansAscii) {
    rbtest::EnsureLoaded();
    std::string error;
    const devhost::Declaration *d = devhost::FindOverload("RandomBytesStringQLX", 2, &error);
    ASSERT_NE(d, nullptr) << error;
    auto *function = reinterpret_cast<HostString (*)(int32_t, uint8_t)>(d->function);
    for (uint8_t ascii : {uint8_t{1}, uint8_t{2}, uint8_t{0x80}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int{ascii});
        HostString r = function(2000, ascii);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(HostStringEncoding(r), EncodingASCII);
        for (unsigned char c : devhost::Bytes(r)) ASSERT_TRUE(c >= 0x20 && c <= 0x7F) << int{c};
        devhost::Release(r);
    }
}
