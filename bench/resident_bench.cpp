// What a call leaves resident: every registered function with a 64 MiB input, through the
// core host (whose strings wrap the plug-in's bytes, so that only the plug-in's own blocks
// are counted). The input is made first; then, as a host that lets go of memory would,
// the benchmark trims the C heap, reads the resident size, calls, trims again and reads
// it again. The plug-in holds nothing between calls, so the difference must stay within
// 16 MiB (kAllowed) whatever the call did; a larger one fails the row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core_host.h"
#include "bench/inputs.h"
#include "bytes/bytes.h"
#include "charsets/charsets.h"
#include "devhost/devhost.h"
#include "frame/host.h"
#include "hex/hex.h"
#include "html/html.h"
#include "transfer/transfer.h"

namespace {

using bench::Kind;

// Measures what one call of each listed function leaves resident and fails the row that keeps more
// than the allowance. Rows pairs each function with a kind of input and an encoding, and
// kRegistered turns every pair into a benchmark of a single iteration before main starts. Resident
// then switches to the core host, builds the whole input through Bytes and InForm, and makes one
// small call first, so that setup costs are already paid when the first reading is taken. The
// choice of host outlives the row, so the development host is put back at the end.
constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kInput = 64 * kMiB;
constexpr double kAllowed = 16;  // MiB

size_t ResidentBytes() {
    // The first two fields of statm are the total and the resident size, both counted in pages, so
    // the second is scaled by the page size: 25600 pages of 4096 bytes are 104857600 bytes, or 100
    // MiB. A file that cannot be opened or parsed gives 0.
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A string the core host can wrap: the host's byte ahead of the text and a zero after it.
struct Arg {
    // The record refers to bytes inside this string, so an Arg has to stay where it was built and
    // its storage must not change while a call uses it. A short string keeps its bytes inside the
    // object itself, and a copied or moved Arg would leave the record on the old ones.
    std::string storage;
    HostStringRecord record{};
    Arg(std::string_view bytes, uint32_t encoding) : storage(1, '\0') {
        storage.append(bytes);
        storage.push_back('\0');
        // Made only after the last append, since growing the string may move its bytes. The view
        // skips the leading byte and leaves out the closing zero: for "abc" the storage holds 5
        // bytes and the record covers the 3 from index 1.
        record = bench::CoreRecord(std::string_view(storage.data() + 1, bytes.size()), encoding);
    }
    HostString get() { return &record; }
};

// What the plug-in's own encoder makes of bytes (through the core host, captured).
std::string Encoded(HostString (*encode)(HostString), std::string_view bytes, uint32_t encoding) {
    Arg in(bytes, encoding);
    // Capture is on just for this one call, and the result is copied out before it goes off again,
    // so the measured calls in Resident run without it.
    bench::SetCoreCapture(true);
    encode(in.get());
    std::string out = bench::LastCoreResult();
    bench::SetCoreCapture(false);
    return out;
}

// Bytes delivers everything but raw data as UTF-8, so a UTF-8 row takes its bytes as they are and
// any other form goes through the development host's converter. A conversion that yields no value
// becomes an empty input; the input_MiB counter shows the size that was really passed.
std::string InForm(std::string_view utf8, uint32_t form) {
    return form == EncodingUTF8 ? std::string(utf8) : devhost::ConvertBytes(utf8, EncodingUTF8, form).value_or("");
}

HostString Html(HostString s) { return EncodingToHTMLQLX(s); }

// The input of a row: its bytes in the form the function asks the host for, so that the
// core host converts nothing.
enum class Input { None, Text, Mixed, Random, Hex, Url, Qp, Html };

// The call takes one input and repeats it wherever a function wants several strings, so a row
// needs one block of input however many parameters the function has.
struct Row {
    const char *name;
    Input input;
    uint32_t form;
    std::function<HostString(HostString)> call;  // the result, or nil for scalar functions
};

std::string Bytes(Input input) {
    // All three windows are taken whatever the row asks for. They are only views into the pools,
    // and taking them here puts the making of the pools ahead of the first memory reading.
    const std::string_view text = bench::Window(Kind::Text, kInput, 0);
    const std::string_view mixed = bench::Window(Kind::Mixed, kInput, 0);
    const std::string_view random = bench::Window(Kind::Random, kInput, 0);
    switch (input) {
        case Input::None: return std::string();
        case Input::Text: return std::string(text);
        case Input::Mixed: return std::string(mixed);
        case Input::Random: return std::string(random);
        // Inputs for the decoders are cut so that their encoded form comes to about 64 MiB. Hex
        // doubles its input: 33554432 bytes give 67108864 digits. A URL escape takes at most 3
        // characters a byte, so 22369621 bytes give at most 67108863.
        case Input::Hex: return Encoded(EncodingToHexQLX, random.substr(0, kInput / 2), EncodingUnknown);
        case Input::Url: return Encoded(EncodingToURL1QLX, random.substr(0, kInput / 3), EncodingUnknown);
        case Input::Qp: return Encoded(EncodingToQuotedPrintable1QLX, mixed.substr(0, kInput / 2), EncodingUTF8);
        case Input::Html: return Encoded(Html, mixed.substr(0, kInput / 3), EncodingUTF8);
    }
    return std::string();
}

// Drops a numeric result so that a scalar function fits the row's signature; this benchmark looks
// at memory, not at answers.
HostString Scalar(int64_t) { return nullptr; }

// A static inside the function is built at its first use, which matters because kRegistered reads
// the list during static initialisation. The order of the list fixes the index that each
// registered benchmark captures.
const std::vector<Row> &Rows() {
    constexpr uint32_t U8 = EncodingUTF8, U16 = EncodingUTF16, Raw = EncodingUnknown;
    static const std::vector<Row> rows = {
        {"RandomBytesStringQLX", Input::None, Raw, [](HostString) { return RandomBytesStringQLX(int32_t{64} << 20, 0); }},
        {"RandomBytesStringQLX ASCII", Input::None, Raw, [](HostString) { return RandomBytesStringQLX(int32_t{64} << 20, 1); }},
        {"StrCompBytesQLX", Input::Random, Raw, [](HostString s) { return Scalar(StrCompBytesQLX(s, s)); }},
        {"StrCompCharactersQLX", Input::Mixed, U8, [](HostString s) { return Scalar(StrCompCharactersQLX(s, s)); }},
        {"CountOccurancesQLX", Input::Text, U8, [](HostString s) { return Scalar(CountOccurancesQLX(s, s)); }},
        {"ClearStringContentQLX", Input::Random, Raw, [](HostString s) { return ClearStringContentQLX(s), nullptr; }},
        {"DetectUnicodeMarkersQLX", Input::Random, Raw, [](HostString s) { return Scalar(DetectUnicodeMarkersQLX(s)); }},
        {"StringIsHTMLreadyQLX", Input::Text, U8, [](HostString s) { return Scalar(StringIsHTMLreadyQLX(s)); }},
        {"StringANDQLX", Input::Random, Raw, [](HostString s) { return StringANDQLX(s, s); }},
        {"StringORQLX", Input::Random, Raw, [](HostString s) { return StringORQLX(s, s); }},
        {"StringXORQLX", Input::Random, Raw, [](HostString s) { return StringXORQLX(s, s); }},
        {"UnicodeStringQLX", Input::Mixed, U16, [](HostString s) { return UnicodeStringQLX(s); }},
        {"NativeStringQLX", Input::Mixed, U8, [](HostString s) { return NativeStringQLX(s); }},
        {"EncodingToHTMLQLX", Input::Mixed, U16, [](HostString s) { return EncodingToHTMLQLX(s); }},
        {"DecodingFromHTMLQLX", Input::Html, U16, [](HostString s) { return DecodingFromHTMLQLX(s); }},
        {"EncodingToURLQLX", Input::Random, Raw, [](HostString s) { return EncodingToURL1QLX(s); }},
        {"EncodingToURLQLX options", Input::Random, Raw, [](HostString s) { return EncodingToURL2QLX(s, 3); }},
        {"DecodingFromURLQLX", Input::Url, Raw, [](HostString s) { return DecodingFromURL1QLX(s); }},
        {"DecodingFromURLQLX options", Input::Url, Raw, [](HostString s) { return DecodingFromURL2QLX(s, 1); }},
        {"EncodingToQuotedPrintableQLX", Input::Mixed, U8, [](HostString s) { return EncodingToQuotedPrintable1QLX(s); }},
        {"EncodingToQuotedPrintableQLX LineLen", Input::Random, Raw,
         [](HostString s) { return EncodingToQuotedPrintable2QLX(s, 1000); }},
        {"DecodingFromQuotedPrintableQLX", Input::Qp, Raw, [](HostString s) { return DecodingFromQuotedPrintableQLX(s); }},
        {"HexstringQLX", Input::Random, Raw, [](HostString s) { return HexstringQLX(s, 2, 16, nullptr, nullptr, nullptr, nullptr); }},
        {"EncodingToISO8859QLX", Input::Mixed, U16, [](HostString s) { return EncodingToISO8859QLX(s); }},
        {"DecodingFromISO8859QLX", Input::Random, Raw, [](HostString s) { return DecodingFromISO8859QLX(s); }},
        {"EncodingToCP1252QLX", Input::Mixed, U16, [](HostString s) { return EncodingToCP1252QLX(s); }},
        {"DecodingFromCP1252QLX", Input::Random, Raw, [](HostString s) { return DecodingFromCP1252QLX(s); }},
        {"EncodingToHexQLX", Input::Random, Raw, [](HostString s) { return EncodingToHexQLX(s); }},
        {"DecodingFromHexQLX", Input::Hex, Raw, [](HostString s) { return DecodingFromHexQLX(s); }},
        {"ReplaceNonPrintableCharactersQLX", Input::Random, Raw,
         [](HostString s) { return ReplaceNonPrintableCharactersQLX(s, 46); }},
        {"IsASCIIStringQLX", Input::Text, Raw, [](HostString s) { return Scalar(IsASCIIString1QLX(s)); }},
        {"IsASCIIStringQLX mode", Input::Text, Raw, [](HostString s) { return Scalar(IsASCIIString2QLX(s, 1)); }},
        {"RemoveHTMLTagsQLX", Input::Mixed, U8, [](HostString s) { return RemoveHTMLTagsQLX(s); }},
        {"RemoveHTMLTagsWithQLX", Input::Text, U8, [](HostString s) { return RemoveHTMLTagsWithQLX(s, s); }},
        {"ConcatBinaryStringsQLX a, b", Input::Random, Raw, [](HostString s) { return ConcatBinaryStrings2QLX(s, s); }},
        {"ConcatBinaryStringsQLX a, b, c", Input::Random, Raw, [](HostString s) { return ConcatBinaryStrings3QLX(s, s, s); }},
        {"ConcatBinaryStringsQLX a .. d", Input::Random, Raw,
         [](HostString s) { return ConcatBinaryStrings4QLX(s, s, s, s); }},
        {"ConcatBinaryStringsQLX a .. e", Input::Random, Raw,
         [](HostString s) { return ConcatBinaryStrings5QLX(s, s, s, s, s); }},
        {"ConcatBinaryStringsQLX a .. f", Input::Random, Raw,
         [](HostString s) { return ConcatBinaryStrings6QLX(s, s, s, s, s, s); }},
    };
    return rows;
}

void Resident(benchmark::State &state, size_t row) {
    const Row &r = Rows()[row];
    bench::UseHost(bench::HostKind::Core);
    // Built before the first reading, so the input counts in both readings and cancels out. It
    // stays alive until the function returns, past the second reading.
    Arg in(InForm(Bytes(r.input), r.form), r.form);
    Arg warm(InForm("warm <b>up</b> &amp;", r.form), r.form);
    r.call(warm.get());  // whatever is made once for the life of the plug-in
    double grown = 0;
    for (auto _ : state) {
        // Trimming returns free heap pages to the system, so memory the C library merely holds for
        // reuse is not charged to the call. It is needed before both readings: without the first
        // trim, pages left from building the input could disappear during the call and hide
        // growth.
        malloc_trim(0);
        const size_t before = ResidentBytes();
        benchmark::DoNotOptimize(r.call(in.get()));
        malloc_trim(0);
        // Both readings become doubles before the subtraction, because resident memory may also
        // shrink: from 100 MiB to 90 MiB gives -10, where unsigned arithmetic would wrap to a huge
        // number and fail the row.
        grown = (static_cast<double>(ResidentBytes()) - static_cast<double>(before)) / kMiB;
    }
    state.counters["input_MiB"] = static_cast<double>(in.storage.size()) / kMiB;
    state.counters["resident_grown_MiB"] = grown;
    bench::UseHost(bench::HostKind::Dev);  // as the other benchmarks expect
    if (grown > kAllowed) {
        char text[96];
        std::snprintf(text, sizeof text, "%.0f MiB stays resident after the call, more than %.0f", grown, kAllowed);
        state.SkipWithError(text);
    }
}

// Runs during static initialisation, so the rows are registered before main hands control to the
// library. One iteration is fixed because memory kept by a first call would already be in the
// first reading of a second, and grown holds only the last iteration's difference.
const bool kRegistered = [] {
    for (size_t row = 0; row < Rows().size(); ++row) {
        benchmark::RegisterBenchmark((std::string("resident/") + Rows()[row].name).c_str(),
                                     [row](benchmark::State &state) { Resident(state, row); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
