// Which instruction sets the fast paths may use, decided once per process. A family of
// kernels keeps its plain loop as the statement of its behaviour and offers faster forms
// beside it; the registered functions take the best form this processor runs, and tests
// run every form the processor can run against the plain one.
//
// Plain: the byte loop. Word: eight bytes at a time in ordinary integers, correct in
// either byte order and at any alignment, for processors without a vector form here.
// Sse2: the x86-64 baseline. Avx2: chosen at run time when the processor and the system
// support it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

enum class Isa : uint8_t { Plain, Word, Sse2, Avx2 };

constexpr Isa kAllIsas[] = {Isa::Plain, Isa::Word, Isa::Sse2, Isa::Avx2};

// Whether kernels of this set are built into this binary and run on this processor.
bool IsaSupported(Isa isa);
// The fastest supported set; the answer never changes within a process.
Isa IsaBest();
const char *IsaName(Isa isa);

// For tests and benchmarks, never exported: every choice made after the call takes no
// set above cap, so IsaCap(Isa::Plain) runs the plain twins everywhere and a cap of
// IsaBest() or above restores the fastest. Not meant to race with calls on other threads.
void IsaCap(Isa cap);
// The set the families choose for: IsaBest() under the cap.
Isa IsaChoice();
// Counts the calls of IsaCap, so that a family's kept choice knows when it is stale.
extern std::atomic<unsigned> gIsaCapEpoch;

// Picks a family's kernels for isa: the table given for the best supported set at or
// below isa that the family offers (nullptr entries are skipped), down to plain.
// A family passes its four tables in the order of Isa.
template <typename Table>
const Table *IsaPick(Isa isa, const Table *plain, const Table *word, const Table *sse2, const Table *avx2) {
    const Table *byIsa[] = {plain, word, sse2, avx2};
    for (int k = static_cast<int>(isa); k > 0; --k) {
        if (byIsa[k] != nullptr && IsaSupported(static_cast<Isa>(k))) return byIsa[k];
    }
    return plain;
}

// A family's kernels for the best supported set, chosen on first use and again after
// IsaCap: For is the family's look-up (AsciiKernelsFor...). The choice is kept in
// atomics that need no initialisation at run time, so nothing here calls into the C++
// runtime (a static reference would take a guard from it); threads that race to choose
// pick the same table, which is constant data.
template <typename Table, const Table &(*For)(Isa)>
const Table &IsaChosen() {
    static std::atomic<const Table *> chosen{nullptr};
    static std::atomic<unsigned> epoch{0};
    const unsigned now = gIsaCapEpoch.load(std::memory_order_relaxed);
    const Table *table = chosen.load(std::memory_order_relaxed);
    if (table == nullptr || epoch.load(std::memory_order_relaxed) != now) {
        table = &For(IsaChoice());
        chosen.store(table, std::memory_order_relaxed);
        epoch.store(now, std::memory_order_relaxed);
    }
    return *table;
}

// The word forms move eight bytes through memcpy, which promises nothing about alignment
// and compiles to one load or store where the processor allows it.
inline uint64_t LoadWord(const unsigned char *p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}
inline void StoreWord(unsigned char *p, uint64_t w) { memcpy(p, &w, 8); }

// The same byte in every byte of a word.
constexpr uint64_t RepeatByte(unsigned char b) { return 0x0101010101010101ULL * b; }

// From this many output bytes on, the vector forms write with streaming stores, which
// skip reading the destination into the cache first: a block this large would not stay
// there for the host's copy anyway.
constexpr size_t kStreamFrom = size_t{1} << 22;

#if defined(__x86_64__)
#define RBSTRINGS_HAVE_SSE2 1
// Marks a function built for AVX2 without building the rest of the plug-in for it.
#define RBSTRINGS_TARGET_AVX2 __attribute__((target("avx2")))
// A family's vector table for IsaPick where the vector forms are built, nullptr elsewhere,
// where the table's name is never defined.
#define RBSTRINGS_IF_SSE2(table) (table)
#else
#define RBSTRINGS_IF_SSE2(table) nullptr
#endif
