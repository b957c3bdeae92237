// The processor's instruction sets, asked once. __builtin_cpu_supports reads a table in
// the compiler's own static runtime, so the plug-in still depends on the C library alone;
// its AVX2 answer includes whether the system saves the wide registers.
#include "frame/cpu.h"

#include <atomic>

namespace {

Isa Detect() {
#if defined(RBSTRINGS_HAVE_SSE2)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
    return Isa::Sse2;
#else
    return Isa::Word;
#endif
}

}  // namespace

// Asked on first use and kept; a race asks twice and gets the same answer. An atomic
// rather than a static initialised by a call, which would take a guard from the C++
// runtime that the plug-in does not link.
Isa IsaBest() {
    static std::atomic<int> best{-1};
    int isa = best.load(std::memory_order_relaxed);
    if (isa < 0) {
        isa = static_cast<int>(Detect());
        best.store(isa, std::memory_order_relaxed);
    }
    return static_cast<Isa>(isa);
}

std::atomic<unsigned> gIsaCapEpoch{0};

namespace {
std::atomic<int> gCap{static_cast<int>(Isa::Avx2)};
}  // namespace

void IsaCap(Isa cap) {
    gCap.store(static_cast<int>(cap), std::memory_order_relaxed);
    gIsaCapEpoch.fetch_add(1, std::memory_order_relaxed);
}

Isa IsaChoice() {
    const int best = static_cast<int>(IsaBest());
    const int cap = gCap.load(std::memory_order_relaxed);
    return static_cast<Isa>(cap < best ? cap : best);
}

bool IsaSupported(Isa isa) {
    switch (isa) {
        case Isa::Plain:
        case Isa::Word: return true;
        case Isa::Sse2:
        case Isa::Avx2: return static_cast<int>(isa) <= static_cast<int>(IsaBest());
    }
    return false;
}

const char *IsaName(Isa isa) {
    switch (isa) {
        case Isa::Plain: return "plain";
        case Isa::Word: return "word";
        case Isa::Sse2: return "sse2";
        case Isa::Avx2: return "avx2";
    }
    return "?";
}
