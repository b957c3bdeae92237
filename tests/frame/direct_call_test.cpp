// Registered functions called as the host calls them: through a pointer of the
// declaration's own type, with no libffi in between. So the processor's byte order is
// checked on every processor, libffi or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "tests/harness.h"

namespace {

void *Registered(const std::string &declaration) {
    rbtest::EnsureLoaded();
    for (const auto &d : devhost::Registrations()) {
        if (d.text == declaration) return d.function;
    }
    ADD_FAILURE() << "not registered: " << declaration;
    return nullptr;
}

template <typename T>
std::string NativeBytes(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

constexpr bool kBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

}  // namespace

// Kinds 2 and 5 are U+FEFF as one unit of this processor: the bytes handed to the host
// are those of the native 16-bit and 32-bit values, which on a big-endian processor are
// the big-endian marks.
TEST(DirectCall, ProcessorOrderMarksAreBuiltInThisProcessorsOrder) {
    auto marker = reinterpret_cast<HostString (*)(int32_t)>(Registered("GetUnicodeMarkersQLX(kind as integer) as string"));
    ASSERT_NE(marker, nullptr);
    const size_t live = devhost::LiveStringCount();
    struct Case {
        int32_t kind;
        std::string native;
        const char *expected;
    };
    const Case cases[] = {
        {2, NativeBytes<uint16_t>(0xFEFF), kBigEndian ? "FE FF" : "FF FE"},
        {5, NativeBytes<uint32_t>(0xFEFF), kBigEndian ? "00 00 FE FF" : "FF FE 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        devhost::ClearJournal();
        HostString s = marker(c.kind);
        std::string built;
        for (const auto &entry : devhost::Journal()) {
            if (entry.name == "REALBuildString" && built.empty()) built = entry.args;
        }
        EXPECT_EQ(built, rbtest::Hex(c.native) + ", " + std::to_string(c.native.size()));
        EXPECT_EQ(rbtest::Hex(c.native), c.expected);
        EXPECT_EQ(rbtest::Hex(devhost::Bytes(s)), "EF BB BF");  // read in this order it is U+FEFF
        devhost::Release(s);
    }
    EXPECT_EQ(devhost::LiveStringCount(), live);
}

TEST(DirectCall, UnicodeStringGivesUnitsInThisProcessorsOrder) {
    auto unicode = reinterpret_cast<HostString (*)(HostString)>(Registered("UnicodeStringQLX(s as string) as string"));
    ASSERT_NE(unicode, nullptr);
    const size_t live = devhost::LiveStringCount();
    HostString s = devhost::NewText("A\xC3\xA9");
    HostString u = unicode(s);
    EXPECT_EQ(devhost::Bytes(u), NativeBytes<uint16_t>(0x0041) + NativeBytes<uint16_t>(0x00E9));
    EXPECT_EQ(HostStringEncoding(u), EncodingUTF16);
    devhost::Release(u);
    devhost::Release(s);
    EXPECT_EQ(devhost::LiveStringCount(), live);
}
