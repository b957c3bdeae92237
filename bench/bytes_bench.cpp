// The byte-string functions over one input size each: the bitwise routine in each of its
// three ways, concatenation, random strings and the ASCII scans. Compare with the
// memcpy baseline of the frame's benchmarks.
#include <benchmark/benchmark.h>

#include <string>

#include "bytes/bytes.h"
#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/host.h"

namespace {

// range(1): the length of b; 0 means as long as a.
void BM_StringXORQLX(benchmark::State &state) {
    bench::Bind();
    const size_t n = static_cast<size_t>(state.range(0));
    const size_t lb = state.range(1) == 0 ? n : static_cast<size_t>(state.range(1));
    HostString a = devhost::NewString(bench::Pattern(n), EncodingUnknown);
    HostString b = devhost::NewString(bench::Pattern(lb), EncodingUnknown);
    for (auto _ : state) {
        HostString r = StringXORQLX(a, b);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(a);
    devhost::Release(b);
}
// b of 4: the repeated word; b as long as a: word beside word; b of 3: byte by byte.
BENCHMARK(BM_StringXORQLX)->ArgsProduct({benchmark::CreateRange(16, 1 << 16, 16), {4, 0, 3}});

void BM_ConcatBinaryStringsQLX(benchmark::State &state) {
    bench::Bind();
    const std::string part = bench::Pattern(static_cast<size_t>(state.range(0)) / 4);
    HostString p = devhost::NewString(part, EncodingUnknown);
    for (auto _ : state) {
        HostString r = ConcatBinaryStrings4QLX(p, p, p, p);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(4 * part.size()));
    devhost::Release(p);
}
BENCHMARK(BM_ConcatBinaryStringsQLX)->Range(16, 1 << 16);

void BM_RandomBytesStringQLX(benchmark::State &state) {
    bench::Bind();
    for (auto _ : state) {
        HostString r = RandomBytesStringQLX(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RandomBytesStringQLX)->ArgsProduct({benchmark::CreateRange(16, 1 << 16, 16), {0, 1}});

// All bytes pass, so the whole string is scanned.
void BM_IsASCIIStringQLX(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(std::string(static_cast<size_t>(state.range(0)), 'a'), EncodingUTF8);
    for (auto _ : state) benchmark::DoNotOptimize(IsASCIIString2QLX(s, 1));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(s);
}
BENCHMARK(BM_IsASCIIStringQLX)->Range(16, 1 << 16);

void BM_ReplaceNonPrintableCharactersQLX(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(bench::Pattern(static_cast<size_t>(state.range(0))), EncodingUnknown);
    for (auto _ : state) {
        HostString r = ReplaceNonPrintableCharactersQLX(s, 46);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(s);
}
BENCHMARK(BM_ReplaceNonPrintableCharactersQLX)->Range(16, 1 << 16);

}  // namespace
