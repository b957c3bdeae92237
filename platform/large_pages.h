// Large fresh blocks are memory whose every page faults on its first write, and the faults
// cost more than the writing: on large pages there are a few hundred times fewer. The hint
// is for the whole large pages inside a block; a block not on them works alike. Defined
// here in full so that the Memory Manager and the development host each build it in and
// neither links the other.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr size_t kLargePage = size_t{2} << 20;
// A smaller block holds at most one whole large page, too little to be worth the call.
constexpr size_t kLargeBlock = 2 * kLargePage;

// Gives advice for the whole large pages inside a block: none for part of one, which
// would break it up, nor for a block too small to hold two.
inline void AdviseWholeLargePages(void *block, size_t bytes, int advice) {
    if (bytes < kLargeBlock) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePage - 1);
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, advice);
}

inline void AskForLargePages(void *block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    AdviseWholeLargePages(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// A block kept for later while nothing uses it: its whole large pages may go back to the
// system if memory runs short (they then read as zeros), and stay as they are otherwise,
// so a block reused soon finds its pages still there.
inline void LetSystemReclaim(void *block, size_t bytes) {
#if defined(MADV_FREE)
    AdviseWholeLargePages(block, bytes, MADV_FREE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace platform
