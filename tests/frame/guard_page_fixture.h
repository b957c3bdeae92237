// For tests that no function reads past the end of its strings: each string's text ends
// right before an unreadable page, so a read of even one byte past it stops the test.
// The functions are called in the linked core, since only a record made here can have
// storage that ends at a page.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devhost/devhost.h"
#include "devhost/pages.h"
#include "tests/frame/core_fixture.h"

class GuardPageTest : public CoreTest {
protected:
    static constexpr int kStrings = 6;

    void SetUp() override {
        CoreTest::SetUp();
        page_ = devhost::pages::PageBytes();
        map_ = static_cast<unsigned char *>(devhost::pages::Reserve(2 * kStrings * page_));
        ASSERT_NE(map_, nullptr);
        for (int k = 0; k < kStrings; ++k) ASSERT_TRUE(devhost::pages::Open(map_ + 2 * k * page_, page_));
    }
    void TearDown() override {
        if (map_ != nullptr) devhost::pages::Release(map_, 2 * kStrings * page_);
        CoreTest::TearDown();
    }
    // String k (below kStrings) holding bytes, tagged Unknown, its text ending where a
    // guard page begins.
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
    HostStringRecord records_[kStrings] = {};
};
