// The HTML functions, each over inputs that keep it on one path: plain ASCII, text that is
// all references (the buffer grows), and mark-up with and without a replacement. The
// conversions to and from UTF-16 are the host's and are part of every measurement.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "frame/host.h"
#include "html/html.h"

namespace {

// n bytes of UTF-8 built from a repeated piece (cut at a piece boundary).
std::string Repeat(const std::string &piece, size_t n) {
    std::string s;
    while (s.size() + piece.size() <= n) s += piece;
    if (s.empty()) s = piece;
    return s;
}

const char *const kPlain = "The quick brown fox jumps over the lazy dog 0123456789. ";
const char *const kAccented = "\xC3\xA9\xCF\x83\xE2\x82\xAC\xE6\xBC\xA2";  // named and numeric
const char *const kEncoded = "&eacute;&sigma;&euro;&#28450;&#128512;&lt;x&gt; plain text ";
const char *const kMarkup = "<p class=\"lead\">Some <b>bold</b> and <i>italic</i> text.</p>\n";

void RunOne(benchmark::State &state, HostString (*function)(HostString), const std::string &text) {
    bench::Bind();
    HostString s = devhost::NewText(text);
    for (auto _ : state) {
        HostString r = function(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    devhost::Release(s);
}

void BM_EncodingToHTMLQLX_Plain(benchmark::State &state) {
    RunOne(state, EncodingToHTMLQLX, Repeat(kPlain, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_EncodingToHTMLQLX_Plain)->Range(16, 1 << 16);

void BM_EncodingToHTMLQLX_AllReferences(benchmark::State &state) {
    RunOne(state, EncodingToHTMLQLX, Repeat(kAccented, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_EncodingToHTMLQLX_AllReferences)->Range(16, 1 << 16);

void BM_DecodingFromHTMLQLX_Plain(benchmark::State &state) {
    RunOne(state, DecodingFromHTMLQLX, Repeat(kPlain, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_DecodingFromHTMLQLX_Plain)->Range(16, 1 << 16);

void BM_DecodingFromHTMLQLX_References(benchmark::State &state) {
    RunOne(state, DecodingFromHTMLQLX, Repeat(kEncoded, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_DecodingFromHTMLQLX_References)->Range(16, 1 << 16);

void BM_RemoveHTMLTagsQLX(benchmark::State &state) {
    RunOne(state, RemoveHTMLTagsQLX, Repeat(kMarkup, static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_RemoveHTMLTagsQLX)->Range(16, 1 << 16);

// Two bytes for every tag byte: the buffer grows.
void BM_RemoveHTMLTagsWithQLX(benchmark::State &state) {
    bench::Bind();
    const std::string text = Repeat(kMarkup, static_cast<size_t>(state.range(0)));
    HostString s = devhost::NewText(text);
    HostString replacement = devhost::NewText("NL");
    for (auto _ : state) {
        HostString r = RemoveHTMLTagsWithQLX(s, replacement);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    devhost::Release(s);
    devhost::Release(replacement);
}
BENCHMARK(BM_RemoveHTMLTagsWithQLX)->Range(16, 1 << 16);

void BM_StringIsHTMLreadyQLX(benchmark::State &state) {
    bench::Bind();
    const std::string text = Repeat(kPlain, static_cast<size_t>(state.range(0)));
    HostString s = devhost::NewText(text);
    for (auto _ : state) benchmark::DoNotOptimize(StringIsHTMLreadyQLX(s));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    devhost::Release(s);
}
BENCHMARK(BM_StringIsHTMLreadyQLX)->Range(16, 1 << 16);

}  // namespace
