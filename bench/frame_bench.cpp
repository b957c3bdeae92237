// The frame's costs: buffer growth (amortised constant per byte, even for large output)
// and the comparison and counting functions, against memcpy and memcmp baselines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bytes/bytes.h"
#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/buffers.h"
#include "frame/host.h"

namespace {

// The buffer is set up inside the timed loop with a starting size of 0, so every iteration pays
// for its growth again, and for finishing and releasing the string. The appended values run from 0
// to 255 and start over.
void BM_ByteBufferAppendByte(benchmark::State &state) {
    bench::Bind();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        ByteBuffer b;
        ByteBufferInit(&b, 0);
        for (int64_t i = 0; i < n; ++i) ByteBufferAppendByte(&b, static_cast<unsigned char>(i));
        benchmark::DoNotOptimize(b.used);
        HostString s = ByteBufferFinish(&b);
        devhost::Release(s);
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_ByteBufferAppendByte)->Range(16, 1 << 24);

void BM_Utf16BufferAppendUnit(benchmark::State &state) {
    bench::Bind();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        Utf16Buffer b;
        Utf16BufferInit(&b, 0);
        for (int64_t i = 0; i < n; ++i) Utf16BufferAppendUnit(&b, 'a');
        benchmark::DoNotOptimize(b.count);
        HostString s = Utf16BufferFinish(&b);
        devhost::Release(s);
    }
    // n counts UTF-16 units of two bytes, so n = 16 is reported as 32 bytes and the largest run as
    // 8 MiB.
    state.SetBytesProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_Utf16BufferAppendUnit)->Range(16, 1 << 22);

void BM_MemcpyBaseline(benchmark::State &state) {
    std::string src(static_cast<size_t>(state.range(0)), 'a'), dst(src.size(), 0);
    for (auto _ : state) {
        memcpy(&dst[0], src.data(), src.size());
        // Makes the compiler assume that dst is read, so it cannot drop the copy as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemcpyBaseline)->Range(16, 1 << 16);

void BM_StrCompBytesQLX(benchmark::State &state) {
    bench::Bind();
    // Both strings get the same text, so no early difference can end the comparison. The rate
    // counts the length of one string, though there are two to read.
    std::string text(static_cast<size_t>(state.range(0)), 'a');
    HostString a = devhost::NewString(text, EncodingUTF8), b = devhost::NewString(text, EncodingUTF8);
    for (auto _ : state) benchmark::DoNotOptimize(StrCompBytesQLX(a, b));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(a);
    devhost::Release(b);
}
BENCHMARK(BM_StrCompBytesQLX)->Range(16, 1 << 16);

// find = "ab" in a text of "aaa...": every position is a partial match, the worst case
// of the plain scan.
void BM_CountOccurancesQLX(benchmark::State &state) {
    bench::Bind();
    std::string text(static_cast<size_t>(state.range(0)), 'a');
    std::string needle(static_cast<size_t>(state.range(1)), 'a');
    // Needs a length of at least 1, which the range below keeps to: 1 gives "b", 8 gives
    // "aaaaaaab". The text holds no 'b', so there is never a match to count.
    needle.back() = 'b';
    HostString s = devhost::NewString(text, EncodingUTF8), f = devhost::NewString(needle, EncodingUTF8);
    for (auto _ : state) benchmark::DoNotOptimize(CountOccurancesQLX(s, f));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(s);
    devhost::Release(f);
}
// The ranges are crossed, so the needle of 64 also meets the text of 16, where it cannot fit.
BENCHMARK(BM_CountOccurancesQLX)->Ranges({{16, 1 << 16}, {1, 64}});

}  // namespace
