// URL and quoted-printable encoding and decoding, each over inputs that keep to one path
// (all plain, all escaped, text with line breaks). The frame's BM_MemcpyBaseline is the
// copy to compare with.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/host.h"
#include "transfer/transfer.h"

namespace {

// Measures the transfer encoders and decoders by feeding each one a generated input whose length
// is state.range(0). Every benchmark function ends in Run, which builds the host string once, then
// calls the function under test in the timed loop. The two decoders of escaped text first make
// their input with the matching encoder, outside that loop. Strings got from devhost or from a
// transfer function are released by hand here.
std::string Plain(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

// 0x80 + i % 128 stays within 0x80 to 0xFF, so no byte is ASCII; i = 127 gives 0xFF and i = 128
// starts again at 0x80.
std::string Escaped(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(0x80 + i % 128));
    return s;
}

// Words, spaces and a line break every 60 bytes or so, with an accented letter now and then.
std::string Prose(size_t n) {
    const std::string words = "the quick brown fox jumps over the lazy dog caf\xC3\xA9 = ok\r\n";
    std::string s;
    while (s.size() < n) s += words;
    // The loop overshoots by up to one copy of words, and this cuts back to exactly n bytes
    // wherever that falls: n = 16 leaves "the quick brown ", with neither accent nor line break.
    s.resize(n);
    return s;
}

using Encoder = HostString (*)(HostString, int32_t);

// arg goes to f unchanged as its second argument. input may be a temporary, since it outlives the
// call.
void Run(benchmark::State &state, Encoder f, const std::string &input, int32_t arg) {
    bench::Bind();
    HostString s = devhost::NewString(input, EncodingUnknown);
    for (auto _ : state) {
        HostString r = f(s, arg);
        benchmark::DoNotOptimize(r);
        // Released in every pass so that results do not pile up; the time reported therefore
        // includes freeing the result as well as making it.
        devhost::Release(r);
    }
    devhost::Release(s);
    // Counts input bytes, not output, so the decoders of escaped text are rated by the length of
    // the encoded text rather than by range(0).
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

// Gives the one-argument decoder the Encoder signature that Run takes; the number is ignored.
HostString DecodeQp(HostString s, int32_t) { return DecodingFromQuotedPrintableQLX(s); }

void BM_EncodingToURLQLX_Plain(benchmark::State &state) {
    Run(state, EncodingToURL2QLX, Plain(static_cast<size_t>(state.range(0))), 0);
}
BENCHMARK(BM_EncodingToURLQLX_Plain)->Range(16, 1 << 16);

void BM_EncodingToURLQLX_Escaped(benchmark::State &state) {
    Run(state, EncodingToURL2QLX, Escaped(static_cast<size_t>(state.range(0))), 1);
}
BENCHMARK(BM_EncodingToURLQLX_Escaped)->Range(16, 1 << 16);

void BM_DecodingFromURLQLX_Plain(benchmark::State &state) {
    Run(state, DecodingFromURL2QLX, Plain(static_cast<size_t>(state.range(0))), 1);
}
BENCHMARK(BM_DecodingFromURLQLX_Plain)->Range(16, 1 << 16);

void BM_DecodingFromURLQLX_Escaped(benchmark::State &state) {
    // Run binds too, but only after its input exists, and here that input already needs host
    // strings.
    bench::Bind();
    HostString s = devhost::NewString(Escaped(static_cast<size_t>(state.range(0))), EncodingUnknown);
    HostString encoded = EncodingToURL2QLX(s, 0);
    Run(state, DecodingFromURL2QLX, devhost::Bytes(encoded), 0);
    devhost::Release(encoded);
    devhost::Release(s);
}
BENCHMARK(BM_DecodingFromURLQLX_Escaped)->Range(16, 1 << 16);

void BM_EncodingToQuotedPrintableQLX_Plain(benchmark::State &state) {
    Run(state, EncodingToQuotedPrintable2QLX, Plain(static_cast<size_t>(state.range(0))), 72);
}
BENCHMARK(BM_EncodingToQuotedPrintableQLX_Plain)->Range(16, 1 << 16);

void BM_EncodingToQuotedPrintableQLX_Escaped(benchmark::State &state) {
    Run(state, EncodingToQuotedPrintable2QLX, Escaped(static_cast<size_t>(state.range(0))), 72);
}
BENCHMARK(BM_EncodingToQuotedPrintableQLX_Escaped)->Range(16, 1 << 16);

void BM_EncodingToQuotedPrintableQLX_Prose(benchmark::State &state) {
    Run(state, EncodingToQuotedPrintable2QLX, Prose(static_cast<size_t>(state.range(0))), 72);
}
BENCHMARK(BM_EncodingToQuotedPrintableQLX_Prose)->Range(16, 1 << 16);

void BM_DecodingFromQuotedPrintableQLX_Plain(benchmark::State &state) {
    Run(state, DecodeQp, Plain(static_cast<size_t>(state.range(0))), 0);
}
BENCHMARK(BM_DecodingFromQuotedPrintableQLX_Plain)->Range(16, 1 << 16);

void BM_DecodingFromQuotedPrintableQLX_Escaped(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(Escaped(static_cast<size_t>(state.range(0))), EncodingUnknown);
    HostString encoded = EncodingToQuotedPrintable2QLX(s, 72);
    Run(state, DecodeQp, devhost::Bytes(encoded), 0);
    // Kept until Run has returned, because Run's input was taken from this string.
    devhost::Release(encoded);
    devhost::Release(s);
}
BENCHMARK(BM_DecodingFromQuotedPrintableQLX_Escaped)->Range(16, 1 << 16);

}  // namespace
