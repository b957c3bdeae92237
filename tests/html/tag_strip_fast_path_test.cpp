// Tag removal by runs against its plain twin, with replacements of every kind of length.
#include <gtest/gtest.h>

#include <string>

#include "devhost/devhost.h"
#include "frame/buffers.h"
#include "html/tag_strip.h"
#include "tests/frame/core_fixture.h"
#include "tests/twin_inputs.h"

namespace {

class TagStripFastPath : public CoreTest {};

std::string StripWith(void (*strip)(const unsigned char *, int32_t, const unsigned char *, int32_t, ByteBuffer *),
                const unsigned char *in, size_t n, const std::string &replacement) {
    ByteBuffer buffer;
    EXPECT_TRUE(ByteBufferInit(&buffer, static_cast<int32_t>(n) + 10));
    strip(in, static_cast<int32_t>(n), reinterpret_cast<const unsigned char *>(replacement.data()),
          static_cast<int32_t>(replacement.size()), &buffer);
    HostString s = ByteBufferFinish(&buffer);
    std::string bytes = devhost::Bytes(s);
    devhost::Release(s);
    return bytes;
}

TEST_F(TagStripFastPath, MatchesItsTwin) {
    // The last one is longer than the runs of repeated replacements are built from.
    for (const std::string &replacement : {std::string(), std::string("*"), std::string("NL"), std::string(300, 'r')}) {
        twins::ForEachInput("<<>>\xC3", 't', [&](const unsigned char *in, size_t n, const std::string &trace) {
            ASSERT_EQ(StripWith(StripTags, in, n, replacement), StripWith(StripTagsPlain, in, n, replacement))
                << trace << ", replacement of " << replacement.size();
            devhost::ClearJournal();
        });
    }
}

}  // namespace
