// The code-table functions per input byte: the decoders over plain ASCII and over the
// Windows-1252 range 0x80-0x9F (whose units leave the first page), the encoders over the
// same texts, and a memcpy baseline. The host's side (iconv, string copies) is included,
// as a caller pays it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "charsets/charsets.h"
#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/host.h"

namespace {

std::string Input(size_t n, bool high) {
    std::string s(n, 'a');
    if (!high) return s;
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(0x80 + i % 32);
        bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        s[i] = static_cast<char>(undefined ? 0x80 : b);
    }
    return s;
}

template <HostString (*Decoder)(HostString), bool High>
void BM_Decode(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(Input(static_cast<size_t>(state.range(0)), High), EncodingUnknown);
    for (auto _ : state) {
        HostString r = Decoder(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    devhost::Release(s);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The encoder's input is the decoder's output, so both see the same characters.
template <HostString (*Encoder)(HostString), bool High>
void BM_Encode(benchmark::State &state) {
    bench::Bind();
    HostString bytes = devhost::NewString(Input(static_cast<size_t>(state.range(0)), High), EncodingUnknown);
    HostString s = DecodingFromCP1252QLX(bytes);
    for (auto _ : state) {
        HostString r = Encoder(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    devhost::Release(s);
    devhost::Release(bytes);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecodingFromCP1252QLX_Ascii(benchmark::State &state) { BM_Decode<DecodingFromCP1252QLX, false>(state); }
void BM_DecodingFromCP1252QLX_High(benchmark::State &state) { BM_Decode<DecodingFromCP1252QLX, true>(state); }
void BM_DecodingFromISO8859QLX_Ascii(benchmark::State &state) { BM_Decode<DecodingFromISO8859QLX, false>(state); }
void BM_EncodingToCP1252QLX_Ascii(benchmark::State &state) { BM_Encode<EncodingToCP1252QLX, false>(state); }
void BM_EncodingToCP1252QLX_High(benchmark::State &state) { BM_Encode<EncodingToCP1252QLX, true>(state); }
void BM_EncodingToISO8859QLX_Ascii(benchmark::State &state) { BM_Encode<EncodingToISO8859QLX, false>(state); }

BENCHMARK(BM_DecodingFromCP1252QLX_Ascii)->Range(16, 1 << 16);
BENCHMARK(BM_DecodingFromCP1252QLX_High)->Range(16, 1 << 16);
BENCHMARK(BM_DecodingFromISO8859QLX_Ascii)->Range(16, 1 << 16);
BENCHMARK(BM_EncodingToCP1252QLX_Ascii)->Range(16, 1 << 16);
BENCHMARK(BM_EncodingToCP1252QLX_High)->Range(16, 1 << 16);
BENCHMARK(BM_EncodingToISO8859QLX_Ascii)->Range(16, 1 << 16);

void BM_CharsetsMemcpyBaseline(benchmark::State &state) {
    std::string src(static_cast<size_t>(state.range(0)), 'a'), dst(src.size(), 0);
    for (auto _ : state) {
        memcpy(&dst[0], src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CharsetsMemcpyBaseline)->Range(16, 1 << 16);

}  // namespace
