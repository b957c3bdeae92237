// The development host's share of every text function: converting an argument from
// UTF-8 to UTF-16 and the result back, through REALConvertString as the plug-in calls
// it (the new string made, filled and released), beside memcpy of the same bytes. And
// the host's resident memory over a million strings made and released.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "devhost/devhost.h"
#include "devhost/internal.h"
#include "frame/host.h"

namespace {

typedef HostString (*ConvertFunction)(HostString s, uint32_t encoding);

ConvertFunction Convert() {
    static auto convert = reinterpret_cast<ConvertFunction>(devhost::Resolve("REALConvertString"));
    return convert;
}

// English words with mark-up, drawn at random so that nothing repeats within the cache.
std::string EnglishText(size_t n) {
    static const char *const kWords[] = {"the",   "of",     "and",  "to",    "in",     "a",      "is",   "that",
                                         "for",   "it",     "as",   "was",   "with",   "be",     "by",   "on",
                                         "not",   "he",     "this", "are",   "or",     "his",    "from", "at",
                                         "which", "but",    "have", "an",    "had",    "they",   "you",  "were",
                                         "there", "string", "host", "plain", "binary", "number", "text", "page"};
    static const char *const kMarks[] = {"<p>", "</p>", "<b>", "</b>", "<a href=\"x.html\">", "</a>", ", ", ". ", "\n"};
    std::mt19937 random(42);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) {
        s += kWords[random() % (sizeof kWords / sizeof kWords[0])];
        s += random() % 6 == 0 ? kMarks[random() % (sizeof kMarks / sizeof kMarks[0])] : " ";
    }
    s.resize(n);
    return s;
}

// Latin with accents, Greek, CJK and emoji between runs of ASCII.
std::string MixedText(size_t n) {
    static const char *const kPieces[] = {"caf\xC3\xA9 ", "\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xE4\xB8\xAD\xE6\x96\x87",
                                          "\xF0\x9F\x98\x80", "na\xC3\xAFve ", "word ", "\xE2\x82\xAC"};
    std::mt19937 random(43);
    std::string s;
    s.reserve(n + 32);
    while (s.size() < n) s += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    while (s.size() > n || (s.size() > 0 && (static_cast<unsigned char>(s.back()) & 0xC0) == 0xC0)) s.pop_back();
    return s;
}

void ConvertLoop(benchmark::State &state, const std::string &text, uint32_t from, uint32_t to) {
    HostString s = devhost::NewString(text, from);
    for (auto _ : state) {
        HostString r = Convert()(s, to);
        benchmark::DoNotOptimize(r->storage);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    devhost::Release(s);
}

void BM_Memcpy(benchmark::State &state) {
    const std::string text = EnglishText(static_cast<size_t>(state.range(0)));
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(16 << 20);

// MB/s of the UTF-8 input.
void BM_HostUtf8ToUtf16English(benchmark::State &state) {
    ConvertLoop(state, EnglishText(static_cast<size_t>(state.range(0))), EncodingUTF8, EncodingUTF16);
}
BENCHMARK(BM_HostUtf8ToUtf16English)->Arg(64 << 10)->Arg(16 << 20);

// MB/s of the UTF-8 the UTF-16 stands for, so that both directions read alike.
void BM_HostUtf16ToUtf8English(benchmark::State &state) {
    const std::string utf8 = EnglishText(static_cast<size_t>(state.range(0)));
    const std::string utf16 = *devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16);
    ConvertLoop(state, utf16, EncodingUTF16, EncodingUTF8);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_HostUtf16ToUtf8English)->Arg(64 << 10)->Arg(16 << 20);

void BM_HostUtf8ToUtf16Mixed(benchmark::State &state) {
    ConvertLoop(state, MixedText(static_cast<size_t>(state.range(0))), EncodingUTF8, EncodingUTF16);
}
BENCHMARK(BM_HostUtf8ToUtf16Mixed)->Arg(64 << 10)->Arg(16 << 20);

void BM_HostUtf16ToUtf8Mixed(benchmark::State &state) {
    const std::string utf8 = MixedText(static_cast<size_t>(state.range(0)));
    const std::string utf16 = *devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16);
    ConvertLoop(state, utf16, EncodingUTF16, EncodingUTF8);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_HostUtf16ToUtf8Mixed)->Arg(64 << 10)->Arg(16 << 20);

// The conversion alone, into a block that is already there: what the fresh block of
// each REALConvertString adds (its page faults, at 16 MiB) is the difference.
void CoreLoop(benchmark::State &state, const std::string &text, uint32_t from, uint32_t to, size_t utf8Bytes) {
    const size_t room = devhost::internal::ConversionRoom(text.size(), from, to);
    std::vector<unsigned char> out(room + 1);
    for (auto _ : state) {
        size_t written = 0;
        devhost::internal::ConvertInto(text, from, to, out.data() + 1, room, &written);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8Bytes));
}

void BM_CoreUtf8ToUtf16English(benchmark::State &state) {
    const std::string utf8 = EnglishText(static_cast<size_t>(state.range(0)));
    CoreLoop(state, utf8, EncodingUTF8, EncodingUTF16, utf8.size());
}
BENCHMARK(BM_CoreUtf8ToUtf16English)->Arg(64 << 10)->Arg(16 << 20);

void BM_CoreUtf16ToUtf8English(benchmark::State &state) {
    const std::string utf8 = EnglishText(static_cast<size_t>(state.range(0)));
    CoreLoop(state, *devhost::ConvertBytes(utf8, EncodingUTF8, EncodingUTF16), EncodingUTF16, EncodingUTF8, utf8.size());
}
BENCHMARK(BM_CoreUtf16ToUtf8English)->Arg(64 << 10)->Arg(16 << 20);

long ResidentKiB() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// A million strings made, converted and released: the host's resident memory afterwards
// less before, which a host that runs for hours must keep near zero.
void BM_HostResidentGrowthOverAMillionStrings(benchmark::State &state) {
    HostString s = devhost::NewString("caf\xC3\xA9 <b>bold</b> & more", EncodingUTF8);
    long growth = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        for (int i = 0; i < 1000000; ++i) devhost::Release(Convert()(s, EncodingUTF16));
        growth = ResidentKiB() - before;
    }
    state.counters["rss_growth_KiB"] = static_cast<double>(growth);
    devhost::Release(s);
}
BENCHMARK(BM_HostResidentGrowthOverAMillionStrings)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
