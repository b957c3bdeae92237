// The registry of kernels: one record per instruction set, holding that set's form of
// every family's kernels, and one list of the records, best first. The registered
// functions call through the record chosen on first use; tests, fuzz targets and
// benchmarks walk the list and run every record the processor runs against the plain
// one, whose kernels state the behaviour.
//
// Plain: the byte loops. Word: a machine word of bytes at a time in ordinary integers,
// correct in either byte order and at any alignment, for processors without a vector
// form here. Sse2 and Avx2: x86 at either width, each admitted by the processor's answer.
// Altivec: PowerPC G4 and G5, admitted by the system's answer; a G3 takes the word forms.
//
// An instruction set is added as its kernels, a record file naming them (plugin/isa_*.cpp)
// and one line in the list in plugin/kernel_sets.cpp; nothing where the kernels are called changes.
// A record names a lower set's kernels for a family it has no form of its own for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

enum class Isa : uint8_t { Plain, Word, Sse2, Avx2, Altivec };

struct AsciiKernels;
struct BitwiseKernels;
struct CountKernels;
struct CompareKernels;
struct CodePageKernels;
struct HexKernels;
struct HtmlReadyKernels;
struct ByteBuffer;
struct Utf16Buffer;

struct TagStripKernels;

// The families made of one kernel are called through these.
// Reads count code units from units (in the processor's byte order, unaligned).
typedef void (*Utf16Pass)(const unsigned char *units, int32_t count, Utf16Buffer *out);
typedef size_t (*UrlBytesForm)(const unsigned char *in, size_t n, bool form, unsigned char *out);
typedef void (*QpEncodeBytesForm)(const unsigned char *in, int32_t n, int32_t lineLength, ByteBuffer *out);
typedef size_t (*QpDecodeBytesForm)(const unsigned char *in, size_t n, unsigned char *out);

struct KernelSet {
    Isa isa;
    const char *name;
    // Whether this processor and its system run the set.
    bool (*runs)();
    const AsciiKernels *ascii;
    const BitwiseKernels *bitwise;
    const CountKernels *count;
    const CodePageKernels *codePages;
    const HexKernels *hex;
    const HtmlReadyKernels *htmlReady;
    const TagStripKernels *stripTags;
    const Utf16Pass *encodeEntities;
    const Utf16Pass *decodeEntities;
    const UrlBytesForm *encodeUrl;
    const UrlBytesForm *decodeUrl;
    const QpEncodeBytesForm *encodeQp;
    const QpDecodeBytesForm *decodeQp;
    const CompareKernels *compare;
};

// Every record built into this binary, best first, plain last; runs() tells which of
// them this processor takes.
struct KernelSetList {
    const KernelSet *const *first;
    size_t count;
    const KernelSet *const *begin() const { return first; }
    const KernelSet *const *end() const { return first + count; }
};
KernelSetList KernelSets();

// The record the registered functions run: the first in the list that this processor
// runs and the cap allows. Chosen on first use and kept in an atomic that needs no
// initialisation at run time, so nothing here calls into the C++ runtime (a static
// reference would take a guard from it); threads that race to choose pick the same
// record, which is constant data. The load is inline, as every registered function
// makes it; the choice itself is not.
extern std::atomic<const KernelSet *> gChosenKernels;
const KernelSet &ChooseKernels();
inline const KernelSet &Kernels() {
    const KernelSet *set = gChosenKernels.load(std::memory_order_relaxed);
    return set != nullptr ? *set : ChooseKernels();
}
// The record of the best set at or below isa that this processor runs; plain for
// Isa::Plain. Ignores the cap: tests name the forms they hold to their twins.
const KernelSet &KernelsFor(Isa isa);

// Every choice made after the call takes no set above cap: IsaCap(Isa::Plain) forces the
// plain twins everywhere, a larger cap restores. For tests and benchmarks; the plug-in
// never calls it.
void IsaCap(Isa cap);

// Whether a record of this set is built here and this processor runs it.
bool IsaSupported(Isa isa);
// The fastest set this processor runs, whatever the cap; the chosen record's set is
// Kernels().isa.
Isa IsaBest();
const char *IsaName(Isa isa);

// From this many output bytes on, the vector forms write with streaming stores, which
// skip reading the destination into the cache first: a block this large would not stay
// there for the host's copy anyway.
constexpr size_t kStreamFrom = size_t{1} << 22;

#if defined(__powerpc__)
// The AltiVec kernels, in altivec/, are built into every PowerPC build and chosen at run
// time.
#define RBSTRINGS_HAVE_ALTIVEC 1
#endif

#if defined(__x86_64__) || defined(__i386__)
// x86 at either width: the SSE2 and AVX2 forms are built into the plug-in and chosen at
// run time. Neither is assumed at compile time (Debian's 32-bit baseline has no SSE2), so
// their functions are built for their set alone.
#define RBSTRINGS_X86 1
// Around the code of the SSE2 forms: every function defined between the two is built for
// SSE2, which may then be inlined into the AVX2 forms but never into code for the baseline.
// Where the baseline has SSE2 (x86-64, or -msse2), they change nothing.
#if defined(__SSE2__)
#define RBSTRINGS_SSE2_BEGIN
#define RBSTRINGS_SSE2_END
#elif defined(__clang__)
#define RBSTRINGS_SSE2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"sse2\"))), apply_to = function)")
#define RBSTRINGS_SSE2_END _Pragma("clang attribute pop")
#else
#define RBSTRINGS_SSE2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"sse2\")")
#define RBSTRINGS_SSE2_END _Pragma("GCC pop_options")
#endif
// Marks a function built for AVX2 without building the rest of the plug-in for it.
#define RBSTRINGS_TARGET_AVX2 __attribute__((target("avx2")))
#endif
