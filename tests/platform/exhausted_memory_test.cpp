// The plug-in's two allocators when the C library itself has no memory to give: the
// process's address space is capped for the test, so a large request really fails.
// Sanitizers reserve more address space than any such cap allows, so their builds skip.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstring>
#include <fstream>

#include "platform/heap.h"
#include "platform/memory_manager.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RBSTRINGS_RESERVES_ADDRESS_SPACE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RBSTRINGS_RESERVES_ADDRESS_SPACE 1
#endif

#if !defined(_WIN32)
namespace {

// Caps the address space at what the process uses now plus some room, for one scope.
class AddressSpaceCap {
public:
    AddressSpaceCap() {
        getrlimit(RLIMIT_AS, &saved_);
        size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit capped = saved_;
        capped.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
        ok_ = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    bool ok() const { return ok_; }
    // Whether a reservation past the cap is refused: an emulator such as qemu-user keeps
    // the limit for itself and does not apply it to the program it runs.
    static bool Enforced() {
        const size_t beyond = size_t{512} << 20;
        void *p = mmap(nullptr, beyond, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return true;
        munmap(p, beyond);
        return false;
    }

private:
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace
#endif

TEST(ExhaustedMemory, AllocatorsGiveNilAndKeepWhatTheyHold) {
#if defined(RBSTRINGS_RESERVES_ADDRESS_SPACE)
    GTEST_SKIP() << "the sanitizer's reservations leave no room for a cap";
#elif defined(_WIN32)
    GTEST_SKIP() << "the cap is setrlimit's, which Windows does not have";
#else
    {
        AddressSpaceCap probe;
        if (probe.ok() && !AddressSpaceCap::Enforced()) {
            GTEST_SKIP() << "the address-space limit is not enforced in this process";
        }
    }
    Handle h = NewHandle(4);
    ASSERT_NE(h, nullptr);
    memcpy(*h, "abcd", 4);
    const int32_t heapLive = HeapLiveBlocks();
    const int32_t memLive = MemLiveBlocks();
    {
        AddressSpaceCap cap;
        ASSERT_TRUE(cap.ok());
        EXPECT_EQ(HeapCalloc(size_t{1} << 31, 1), nullptr);
        EXPECT_EQ(HeapAlloc(size_t{1} << 31), nullptr);
        EXPECT_EQ(NewHandle(INT32_MAX), nullptr);
        SetHandleSize(h, INT32_MAX);  // refused: the block keeps its size and bytes
    }
    EXPECT_EQ(GetHandleSize(h), 4);
    EXPECT_EQ(std::string(*h, 4), "abcd");
    EXPECT_EQ(HeapLiveBlocks(), heapLive);
    EXPECT_EQ(MemLiveBlocks(), memLive);
    DisposeHandle(h);
#endif
}

// The failure switch counts requests from when it is set: the n-th one fails, alone.
TEST(ExhaustedMemory, FailureSwitchFailsOnlyTheNthRequest) {
    HeapFailAt(2);
    void *first = HeapCalloc(1, 1);
    void *second = HeapCalloc(1, 1);
    void *third = HeapCalloc(1, 1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    HeapFree(first);
    HeapFree(third);
    MemFailAt(2);
    Handle a = NewHandle(1);
    SetHandleSize(a, 100);  // the second request
    EXPECT_EQ(GetHandleSize(a), 1);
    SetHandleSize(a, 100);
    EXPECT_EQ(GetHandleSize(a), 100);
    DisposeHandle(a);
    EXPECT_EQ(HeapLiveBlocks(), 0);
    EXPECT_EQ(MemLiveBlocks(), 0);
}

// Every Memory Manager call takes a nil block, as the Mac's do, and does nothing with it;
// so does the heap's free. A heap block of no bytes is a block all the same.
TEST(MemoryManager, NilBlockIsTakenEverywhere) {
    HeapFree(nullptr);
    EXPECT_EQ(HeapLiveBlocks(), 0);
    void *empty = HeapAlloc(0);  // a block of its own even for no bytes
    EXPECT_NE(empty, nullptr);
    HeapFree(empty);
    EXPECT_EQ(HeapLiveBlocks(), 0);
    SetHandleSize(nullptr, 10);
    HLock(nullptr);
    HUnlock(nullptr);
    DisposeHandle(nullptr);
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    // An unlock too many leaves the block unlocked, not owed a lock.
    Handle h = NewHandle(1);
    HUnlock(h);
    HLock(h);
    SetHandleSize(h, 50);
    EXPECT_EQ(GetHandleSize(h), 1);
    HUnlock(h);
    SetHandleSize(h, 50);
    EXPECT_EQ(GetHandleSize(h), 50);
    DisposeHandle(h);
    EXPECT_EQ(MemLiveBlocks(), 0);
}
