// The loaded plug-in, a shared library or a DLL with the compiler's runtime linked in,
// asks the processor for itself: its choice must be what the processor and the system
// allow, as found here with cpuid and xgetbv directly rather than the compiler's
// builtins, which in a DLL depend on its start-up having filled their table.
#include <gtest/gtest.h>

#include "frame/cpu.h"
#include "tests/harness.h"

#if defined(__x86_64__)
#include <cpuid.h>

namespace {

// AVX2 in the processor, and the wide registers saved by the system (OSXSAVE, and XCR0
// with the SSE and AVX state bits).
bool Avx2Usable() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}

}  // namespace
#endif

TEST(ProcessorCheck, LoadedPluginChoosesWhatTheProcessorAllows) {
    const Isa loaded = static_cast<Isa>(rbtest::Probe().isaBest());
    EXPECT_EQ(loaded, IsaBest()) << IsaName(loaded) << " in the plug-in, " << IsaName(IsaBest()) << " linked in";
#if defined(__x86_64__)
    EXPECT_EQ(loaded, Avx2Usable() ? Isa::Avx2 : Isa::Sse2) << IsaName(loaded);
#endif
}
