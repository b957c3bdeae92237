// The processor's instruction sets, asked once. __builtin_cpu_supports reads a table in
// the compiler's own static runtime, so the plug-in still depends on the C library alone;
// its AVX2 answer includes whether the system saves the wide registers.
#include "frame/cpu.h"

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

Isa IsaBest() {
    static const Isa best = Detect();
    return best;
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
