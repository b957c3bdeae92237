// The byte and hex kernels on 16 MiB inputs that do not repeat within the cache, beside
// memcpy of the same bytes in the same run: "Core" times a kernel alone on blocks made
// beforehand, once for every record this processor runs; "Fn" times the registered function through the development host, its
// copies included. Each kernel's result is checked once against the plain form, so a
// benchmark never measures a wrong fast path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bytes/ascii_scan.h"
#include "bytes/bitwise_kernels.h"
#include "bytes/bytes.h"
#include "bytes/count_scan.h"
#include "devhost/devhost.h"
#include "frame/cpu.h"
#include "frame/host.h"
#include "hex/hex.h"
#include "hex/hex_kernels.h"
#include "html/html.h"
#include "html/ready_scan.h"
#include "transfer/url_codec.h"

namespace {

// Every timed loop covers this many input bytes, 16,777,216, so the rates of different kernels can
// be set side by side with memcpy's.
constexpr size_t kSize = size_t{16} << 20;

// English words in a random order, so no stretch repeats; with mark-up between some of
// them when tags is set. Without tags the text holds only letters, spaces and full stops.
std::string EnglishText(size_t n, bool tags) {
    // The list has 59 entries and "the" is five of them, so a search for "the " finds many hits.
    // Words such as "they", "these" and "thesis" share the first three letters and then fail on
    // the fourth, which gives the search near misses as well.
    static const char *const kWords[] = {
        "the",   "of",    "and",     "to",     "in",     "a",      "is",    "that",   "for",     "it",
        "as",    "was",   "with",    "be",     "by",     "on",     "not",   "he",     "this",    "are",
        "or",    "his",   "from",    "at",     "which",  "but",    "have",  "an",     "had",     "they",
        "there", "been",  "one",     "were",   "their",  "all",    "when",  "more",   "other",   "these",
        "people", "could", "between", "because", "government", "therefore", "whether", "every", "question",
        "letter", "evening", "together", "measure", "several", "the", "the", "the", "the", "thesis"};
    // The seed is fixed and the standard fixes this generator's sequence, so every call with the
    // same arguments builds the same text, in this run and the next.
    std::mt19937 rng(7);
    std::string s;
    // The last round can overshoot n: from n - 1 it may add "</em> ", "government" and ". ", 18
    // bytes in all. The spare 32 bytes keep that from reallocating.
    s.reserve(n + 32);
    while (s.size() < n) {
        // One draw settles the whole round: its remainders choose the tag and the full stop, bit 6
        // the kind of tag, and the bits from 8 up the word.
        const unsigned r = rng();
        if (tags && r % 29 == 0) s += (r & 64) ? "<p>" : "</em> ";
        s += kWords[(r >> 8) % (sizeof kWords / sizeof kWords[0])];
        s += (r % 17 == 0) ? ". " : " ";
    }
    // Cuts the overshoot, possibly in the middle of a word or a tag, so that the length is exactly
    // n.
    s.resize(n);
    return s;
}

// Keeps the low byte of each draw. The generator restarts from the same seed on every call, so two
// calls return the same bytes as far as the shorter one goes; a caller that needs two different
// strings must shift one of them, as the XOR benchmarks do.
std::string RandomBytes(size_t n) {
    std::mt19937 rng(11);
    std::string s(n, '\0');
    for (auto &c : s) c = static_cast<char>(rng());
    return s;
}

// The pointer is only good while the string lives. A temporary passed here lasts to the end of the
// full expression, which is enough for a call that uses the bytes at once.
const unsigned char *U(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// The yardstick for the kernels: a copy of kSize bytes between two blocks that exist before the
// loop starts.
void BM_Memcpy(benchmark::State &state) {
    const std::string src = RandomBytes(kSize);
    // Filling the target writes to each of its pages before the timing starts, so the loop does
    // not pay for their first use.
    std::vector<unsigned char> dst(kSize, 1);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), kSize);
        // Makes the compiler assume the copied bytes are read, so it cannot drop the copy as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

// ---- Kernels alone, once per record this processor runs ----------------------------
// Each is registered as BM_CoreX/<set>, so every form shows beside its plain twin in one
// run, whichever the plug-in would choose.

// range(0): mode.
void CoreAsciiInRange(benchmark::State &state, const KernelSet &set) {
    const int mode = static_cast<int>(state.range(0));
    const std::string text = EnglishText(kSize, false);
    const auto fast = set.ascii->inRange[mode];
    if (!fast(U(text), kSize) || !kAsciiPlain.inRange[mode](U(text), kSize)) state.SkipWithError("wrong answer");
    for (auto _ : state) benchmark::DoNotOptimize(fast(U(text), kSize));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void CoreHtmlReady(benchmark::State &state, const KernelSet &set) {
    const std::string text = EnglishText(kSize, false);
    const auto fast = set.htmlReady->ready;
    if (!fast(U(text), kSize) || !kHtmlReadyPlain.ready(U(text), kSize)) state.SkipWithError("wrong answer");
    for (auto _ : state) benchmark::DoNotOptimize(fast(U(text), kSize));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void CoreReplaceNonPrintable(benchmark::State &state, const KernelSet &set) {
    const std::string text = RandomBytes(kSize);
    const AsciiKernels &k = *set.ascii;
    std::vector<unsigned char> out(kSize, 1), want(kSize, 2);
    kAsciiPlain.replace(want.data(), U(text), kSize, '.');
    k.replace(out.data(), U(text), kSize, '.');
    if (out != want) state.SkipWithError("wrong bytes");
    for (auto _ : state) {
        k.replace(out.data(), U(text), kSize, '.');
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// range(0): the length of b; 0 for as long as a.
void CoreXor(benchmark::State &state, const KernelSet &set) {
    const std::string a = RandomBytes(kSize);
    const size_t lb = state.range(0) == 0 ? kSize : static_cast<size_t>(state.range(0));
    const std::string b = RandomBytes(lb + 1).substr(1);
    const BitwiseKernels &k = *set.bitwise;
    std::vector<unsigned char> out(kSize, 1), want(kSize, 2);
    CombineRepeated(kBitwisePlain, 2, want.data(), U(a), kSize, U(b), lb);
    CombineRepeated(k, 2, out.data(), U(a), kSize, U(b), lb);
    if (out != want) state.SkipWithError("wrong bytes");
    for (auto _ : state) {
        CombineRepeated(k, 2, out.data(), U(a), kSize, U(b), lb);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// range(0): 1 for 'e', 4 for 'the '.
void CoreCount(benchmark::State &state, const KernelSet &set) {
    const std::string text = EnglishText(kSize, true);
    const std::string find = state.range(0) == 1 ? "e" : "the ";
    const auto *f = U(find);
    const CountKernels &k = *set.count;
    if (CountOccurrences(k, U(text), kSize, f, find.size()) != CountOccurrences(kCountPlain, U(text), kSize, f, find.size())) {
        state.SkipWithError("wrong count");
    }
    for (auto _ : state) benchmark::DoNotOptimize(CountOccurrences(k, U(text), kSize, f, find.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void CoreEncodingToHex(benchmark::State &state, const KernelSet &set) {
    const std::string bytes = RandomBytes(kSize);
    const HexKernels &k = *set.hex;
    std::vector<char> out(2 * kSize, 1), want(2 * kSize, 2);
    kHexPlain.encode(want.data(), U(bytes), kSize);
    k.encode(out.data(), U(bytes), kSize);
    if (out != want) state.SkipWithError("wrong digits");
    for (auto _ : state) {
        k.encode(out.data(), U(bytes), kSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// Sized by the input, 16 MiB of digits.
void CoreDecodingFromHex(benchmark::State &state, const KernelSet &set) {
    std::string digits(kSize, '0');
    const HexKernels &k = *set.hex;
    kHexPlain.encode(&digits[0], U(RandomBytes(kSize / 2)), kSize / 2);
    std::vector<unsigned char> out(kSize / 2, 1), want(kSize / 2, 2);
    kHexPlain.decode(want.data(), U(digits), kSize / 2);
    k.decode(out.data(), U(digits), kSize / 2);
    if (out != want) state.SkipWithError("wrong bytes");
    for (auto _ : state) {
        k.decode(out.data(), U(digits), kSize / 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// The dump's own work for 2 digits, 16 a line, a space and LF: the line kernel over the
// whole input into a block made beforehand.
void CoreHexLines(benchmark::State &state, const KernelSet &set) {
    const std::string bytes = RandomBytes(kSize);
    const HexKernels &k = *set.hex;
    const size_t lines = kSize / kHexLineBytes;
    std::vector<unsigned char> out(lines * 3 * kHexLineBytes, 1), want(out.size(), 2);
    auto run = [&](const HexKernels &kk, unsigned char *w) { kk.lines(w, U(bytes), lines, ' ', '\n'); };
    run(kHexPlain, want.data());
    run(k, out.data());
    if (out != want) state.SkipWithError("wrong dump");
    for (auto _ : state) {
        run(k, out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// range(0): the input's size; range(1): 1 for random bytes, 0 for text. The sizes are the
// table's, so the kernel's share of the function's time shows; the 64 KiB inputs are
// windows of a 16 MiB stretch taken in turn, so none is in the core's own caches when
// it is read.
void CoreEncodingToUrl(benchmark::State &state, const KernelSet &set) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string pool = state.range(1) ? RandomBytes(kSize) : EnglishText(kSize, true);
    const UrlBytesForm encode = *set.encodeUrl;
    std::vector<unsigned char> out(3 * n + 4, 1), want(3 * n + 4, 2);
    for (size_t at = 0; at + n <= kSize; at += n) {
        const size_t written = encode(U(pool) + at, n, false, out.data());
        if (written != UrlEncodeBytesPlain(U(pool) + at, n, false, want.data()) ||
            memcmp(out.data(), want.data(), written) != 0) {
            state.SkipWithError("wrong bytes");
            break;
        }
    }
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encode(U(pool) + at, n, false, out.data()));
        benchmark::ClobberMemory();
        at = at + 2 * n <= kSize ? at + n : 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

typedef void (*CoreBenchmark)(benchmark::State &, const KernelSet &);

// Registers fn as name/<set> for every record this processor runs, once with each
// argument list (none when args is empty). A fifth of a second each keeps the whole
// binary's run within minutes with four records; a 16 MiB input still takes dozens of
// passes of a fast form in that time.
void PerSet(const char *name, CoreBenchmark fn, std::initializer_list<std::vector<int64_t>> args = {}) {
    for (const KernelSet *set : KernelSets()) {
        if (!set->runs()) continue;
        auto *b = benchmark::RegisterBenchmark((std::string(name) + "/" + set->name).c_str(),
                                               [fn, set](benchmark::State &state) { fn(state, *set); });
        for (const auto &a : args) b->Args(a);
        b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
    }
}

const bool kCoreRegistered = [] {
    PerSet("BM_CoreAsciiInRange", CoreAsciiInRange, {{0}, {1}, {2}});
    PerSet("BM_CoreHtmlReady", CoreHtmlReady);
    PerSet("BM_CoreReplaceNonPrintable", CoreReplaceNonPrintable);
    PerSet("BM_CoreXor", CoreXor, {{3}, {4}, {5}, {7}, {100}, {0}});
    PerSet("BM_CoreCount", CoreCount, {{1}, {4}});
    PerSet("BM_CoreEncodingToHex", CoreEncodingToHex);
    PerSet("BM_CoreDecodingFromHex", CoreDecodingFromHex);
    PerSet("BM_CoreHexLines", CoreHexLines);
    PerSet("BM_CoreEncodingToUrl", CoreEncodingToUrl,
           {{64 << 10, 0}, {int64_t{16} << 20, 0}, {64 << 10, 1}, {int64_t{16} << 20, 1}});
    return true;
}();

// ---- Registered functions, through the development host -----------------------------

void BM_FnIsASCIIString(benchmark::State &state) {
    // Every Fn benchmark calls this before it makes its first string with the development host.
    bench::Bind();
    HostString s = devhost::NewString(EnglishText(kSize, false), EncodingUTF8);
    // The answer is a plain number, so unlike the string functions below there is no result to
    // release in the loop.
    for (auto _ : state) benchmark::DoNotOptimize(IsASCIIString2QLX(s, static_cast<int32_t>(state.range(0))));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
}
BENCHMARK(BM_FnIsASCIIString)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FnStringIsHTMLready(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(EnglishText(kSize, false), EncodingUTF8);
    for (auto _ : state) benchmark::DoNotOptimize(StringIsHTMLreadyQLX(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
}
BENCHMARK(BM_FnStringIsHTMLready)->Unit(benchmark::kMicrosecond);

void BM_FnReplaceNonPrintable(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(RandomBytes(kSize), EncodingUnknown);
    for (auto _ : state) {
        // The result is made and released within the timed loop, so the rate includes both.
        // Releasing it each time also keeps results of 16 MiB from piling up over the iterations.
        HostString r = ReplaceNonPrintableCharactersQLX(s, 46);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
}
BENCHMARK(BM_FnReplaceNonPrintable)->Unit(benchmark::kMicrosecond);

void BM_FnXor(benchmark::State &state) {
    bench::Bind();
    const size_t lb = state.range(0) == 0 ? kSize : static_cast<size_t>(state.range(0));
    HostString a = devhost::NewString(RandomBytes(kSize), EncodingUnknown);
    // Shifted by one byte for the same reason as in BM_CoreXor: a and b would otherwise begin with
    // the same bytes.
    HostString b = devhost::NewString(RandomBytes(lb + 1).substr(1), EncodingUnknown);
    for (auto _ : state) {
        HostString r = StringXORQLX(a, b);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(a);
    devhost::Release(b);
}
BENCHMARK(BM_FnXor)->Arg(3)->Arg(4)->Arg(5)->Arg(7)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FnCount(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(EnglishText(kSize, true), EncodingUTF8);
    // Both strings are made once, outside the loop, so only the search and the call around it are
    // timed.
    HostString f = devhost::NewString(state.range(0) == 1 ? "e" : "the ", EncodingUTF8);
    for (auto _ : state) benchmark::DoNotOptimize(CountOccurancesQLX(s, f));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
    devhost::Release(f);
}
BENCHMARK(BM_FnCount)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FnEncodingToHex(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(RandomBytes(kSize), EncodingUnknown);
    for (auto _ : state) {
        HostString r = EncodingToHexQLX(s);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
}
BENCHMARK(BM_FnEncodingToHex)->Unit(benchmark::kMicrosecond);

void BM_FnDecodingFromHex(benchmark::State &state) {
    bench::Bind();
    HostString bytes = devhost::NewString(RandomBytes(kSize / 2), EncodingUnknown);
    // The registered encoder makes the digits, 16 MiB from 8 MiB of bytes, before the timing
    // starts. The rate below counts the digits read, as BM_CoreDecodingFromHex does.
    HostString digits = EncodingToHexQLX(bytes);
    for (auto _ : state) {
        HostString r = DecodingFromHexQLX(digits);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(bytes);
    devhost::Release(digits);
}
BENCHMARK(BM_FnDecodingFromHex)->Unit(benchmark::kMicrosecond);

// 2 digits a group, 16 groups a line, a space between groups and LF after each line.
void BM_FnHexstring(benchmark::State &state) {
    bench::Bind();
    HostString s = devhost::NewString(RandomBytes(kSize), EncodingUnknown);
    HostString space = devhost::NewString(" ", EncodingUTF8), lf = devhost::NewString("\n", EncodingUTF8);
    for (auto _ : state) {
        // The line end is passed before the group separator; swapping the two would give a dump of
        // the same length in another layout. The two null arguments leave their strings out.
        HostString r = HexstringQLX(s, 2, 16, nullptr, lf, space, nullptr);
        benchmark::DoNotOptimize(r);
        devhost::Release(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    devhost::Release(s);
    devhost::Release(space);
    devhost::Release(lf);
}
BENCHMARK(BM_FnHexstring)->Unit(benchmark::kMicrosecond);

}  // namespace
