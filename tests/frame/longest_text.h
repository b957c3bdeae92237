// Text as long as the host's largest string without its memory: one small page-cache
// chunk of a repeated pattern, mapped over and over up to the end of a 2 GiB span, with
// no access in the 2 GiB before it and the page after it. For tests that call the linked
// core with records made here.
#pragma once

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <string>

#include "frame/host.h"

class LongestText {
public:
    static constexpr size_t kChunk = size_t{1} << 20;
    static constexpr size_t kSpan = size_t{1} << 31;
#if defined(_WIN32)
    // Windows maps a view of a file only where it chooses, not over a reserved range.
    static constexpr bool FitsThisProcess() { return false; }
    static constexpr const char *kTooBig = "one file mapped over and over at chosen addresses, which Windows does not do";
#else
    static constexpr bool FitsThisProcess() { return sizeof(void *) >= 8; }
    static constexpr const char *kTooBig = "4 GiB of address space, more than a 32-bit process has";
#endif

    // Lays pattern, repeated, over the span; call under ASSERT_NO_FATAL_FAILURE, in SetUp
    // (a skip there skips the test).
    void Map(const std::string &pattern) {
        if (!FitsThisProcess()) GTEST_SKIP() << kTooBig;
#if defined(_WIN32)
        (void)pattern;
#else
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        reserved_ = 2 * kSpan + page;
        void *map = mmap(nullptr, reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        base_ = static_cast<unsigned char *>(map);
        std::string chunk;
        while (chunk.size() < kChunk) chunk += pattern;
        chunk.resize(kChunk);
        FILE *file = tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(chunk.data(), 1, kChunk, file), kChunk);
        ASSERT_EQ(fflush(file), 0);
        for (size_t at = kSpan; at < 2 * kSpan; at += kChunk) {
            void *part = mmap(base_ + at, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fileno(file), 0);
            ASSERT_NE(part, MAP_FAILED);
        }
        fclose(file);
#endif
    }
    ~LongestText() {
#if !defined(_WIN32)
        if (base_ != nullptr) munmap(base_, reserved_);
#endif
    }

    // A record of the last length bytes of the span (at most 2^31 - 1).
    HostString Text(int64_t length, uint32_t encoding) {
        record_ = HostStringRecord{};
        record_.storage = base_ + 2 * kSpan - static_cast<size_t>(length) - 1;
        record_.length = static_cast<int32_t>(length);
        record_.encoding = encoding;
        return &record_;
    }
    // The first chunk: the pattern's bytes that any run from the span's start repeats.
    const unsigned char *Chunk() const { return base_ + kSpan; }

private:
    unsigned char *base_ = nullptr;
    size_t reserved_ = 0;
    HostStringRecord record_{};
};
