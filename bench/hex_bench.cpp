// Hex encoding and decoding, and the hex dump in its two common layouts: rows of 16
// bytes in pairs of digits with texts around them, and one continuous run of digits.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/host.h"
#include "hex/hex.h"

namespace {

void BM_EncodingToHexQLX(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(bench::Pattern(static_cast<size_t>(state.range(0))), EncodingUnknown);
    for (auto _ : state) {
        HostString r = EncodingToHexQLX(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(s);
}
BENCHMARK(BM_EncodingToHexQLX)->Range(16, 1 << 16);

// Bytes processed counts the hex text read.
void BM_DecodingFromHexQLX(benchmark::State &state) {
    bench::Bind();
    std::string hex;
    for (char c : bench::Pattern(static_cast<size_t>(state.range(0)) / 2)) {
        hex += "0123456789abcdef"[(c >> 4) & 15];
        hex += "0123456789ABCDEF"[c & 15];
    }
    HostString s = devhost::NewString(hex, EncodingASCII);
    for (auto _ : state) {
        HostString r = DecodingFromHexQLX(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(hex.size()));
    devhost::Release(s);
}
BENCHMARK(BM_DecodingFromHexQLX)->Range(16, 1 << 16);

// range(1): 0 for rows of 16 bytes ("41 42 ... 4F" and a line feed), 1 for one run.
void BM_HexstringQLX(benchmark::State &state) {
    bench::Bind();
    const bool rows = state.range(1) == 0;
    HostString s = devhost::NewString(bench::Pattern(static_cast<size_t>(state.range(0))), EncodingUnknown);
    HostString end = devhost::NewString("\n", EncodingASCII);
    HostString spacer = devhost::NewString(" ", EncodingASCII);
    for (auto _ : state) {
        HostString r = rows ? HexstringQLX(s, 2, 16, nullptr, end, spacer, nullptr)
                            : HexstringQLX(s, 64, 1, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    devhost::Release(s);
    devhost::Release(end);
    devhost::Release(spacer);
}
BENCHMARK(BM_HexstringQLX)->ArgsProduct({benchmark::CreateRange(16, 1 << 16, 16), {0, 1}});

}  // namespace
