// The table: each function over each input kind and size, timed through the core host
// (the plug-in's own work), through the development host (what a caller pays), beside a
// memcpy of the same bytes and the peer library that does the same job, all in one run.
// Then the sweep: every row of the table from no bytes to 64 MiB, through the core host
// with the fastest forms and again with the plain forms forced, beside memcpy, with the
// bytes each call reads and writes. Every timed loop's result is checked once against
// the plain model before it counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/core_host.h"
#include "bench/inputs.h"
#include "bench/peers.h"
#include "bytes/bytes.h"
#include "charsets/charsets.h"
#include "devhost/devhost.h"
#include "frame/cpu.h"
#include "frame/host.h"
#include "hex/hex.h"
#include "html/html.h"
#include "tests/reference/bytes.h"
#include "tests/reference/code_pages.h"
#include "tests/reference/hex.h"
#include "tests/reference/html.h"
#include "tests/reference/transfer.h"
#include "tests/reference/utf8.h"
#include "transfer/transfer.h"

namespace {

using bench::HostKind;
using bench::Kind;

// Times every row of one shared list in several modes and prints the results as Markdown tables.
// AddRows fills the list first; a row's index there is its identity in benchmark names, in the
// report and in the peer files, so the list must be complete before RegisterRows or
// WritePeerInputs reads it. Measure asks PrepareRow for the inputs, which keeps those of one row
// at a time and checks the results, and then cycles through them in one mode. TableReporter
// recovers row and mode from each benchmark's name, gathers the figures, and prints once all runs
// are over. With a peer directory given, main writes the inputs there and times nothing.
struct Out {
    HostString s = nullptr;
    int64_t v = 0;
};

// What a row's function is called with besides its input.
enum class Second { None, Next, Copy };

using Call = Out (*)(HostString in, HostString second, const std::vector<HostString> &extras, int32_t size);
using Prepare = std::string (*)(std::string_view window);
using Model = std::string (*)(std::string_view arg, std::string_view second);

// Calls, preparers and models are plain function pointers, so the lambdas that fill them cannot
// capture anything; that is why AddRows repeats literals and picks between lambdas instead of
// passing a value along. Every field after call has a default, and a block in AddRows sets just
// what differs.
struct TableRow {
    std::string function;  // as the table shows it
    Kind kind;
    size_t size;
    Call call;
    uint32_t argEncoding = EncodingUTF8;      // the caller's tag
    uint32_t coreEncoding = 0;                // the form the plug-in converts to; 0: none
    Prepare prepare = nullptr;                // window to argument; null: the window itself
    Model model = nullptr;                    // null: the core's result is checked against the host's
    bool scalar = false;                      // the result is Out::v
    // Read only by WritePeerInputs, for the utf16 flag in the manifest; no timed loop looks at it.
    bool textResult = false;                  // the result is built as UTF-16 and read as UTF-8
    // Next pairs a window with the one after it, and both count as input bytes. Copy gives the
    // function equal bytes at another address, and only the first argument counts.
    Second second = Second::None;
    std::vector<std::string> extras;          // further string arguments, UTF-8
    bench::peer::Peer peer = {nullptr, nullptr};
    bool peerOnArgument = true;               // false: the peer reads the core's form
    // PrepareRow then gives each core input its own storage. Without that the record would refer
    // straight to the window, and the function would overwrite the pool that other rows read.
    bool copyCore = false;                    // the function writes into its input
    // Such a row gets no core check, no core timing and no sweep, and so no entry in RowTraffic.
    bool noCore = false;                      // the function is the host's work alone
    // ResultText then returns the size as decimal text, and the row's model must do the same:
    // 65536 bytes compare as "65536".
    bool lengthOnly = false;                  // only the result's length is determined
    bool paired = false;                      // the goal is a ratio to the peer: time them in turns
};

// A reference to an element stays good only until the next push_back, so code that adds rows while
// reading them has to work on a copy.
std::vector<TableRow> &TableRows() {
    static std::vector<TableRow> tableRows;
    return tableRows;
}

struct Input {
    // The views borrow either from a pool or from the row's owned storage, and the core records
    // refer to the same bytes. The development host's strings are separate objects that Drop
    // releases.
    std::string_view arg;       // the caller's bytes
    std::string_view coreBytes; // in the core's form
    HostString dev = nullptr;
    HostStringRecord core{};
    std::string_view second;
    HostString devSecond = nullptr;
    HostStringRecord coreSecond{};
    size_t bytes = 0;
};

struct Prepared {
    size_t row = SIZE_MAX;
    // Each string sits behind its own pointer because views and records refer to its bytes. A
    // short string stores them inside the string object, so a vector of plain strings would move
    // them whenever it grew.
    std::vector<std::unique_ptr<std::string>> owned;  // storage with the host's byte ahead
    std::vector<Input> inputs;
    std::vector<HostString> devExtras;
    std::vector<HostStringRecord> coreExtras;
    // Points into coreExtras, so it is filled only once that vector has stopped growing.
    std::vector<HostString> coreExtraPointers;
    std::string checkError;
    std::string checkKind;  // "model" or "host"
    // Kept as copies, because the host's strings are released straight after the check and
    // WritePeerInputs still needs the bytes as expected answers.
    std::string results[2];  // the development host's results for the first and last input

    ~Prepared() { Drop(); }
    // Releases the host's strings first, then empties the records and views before the storage
    // they refer to. It leaves row alone; PrepareRow sets the new number directly afterwards.
    void Drop() {
        for (Input &in : inputs) {
            devhost::Release(in.dev);
            devhost::Release(in.devSecond);
        }
        for (HostString s : devExtras) devhost::Release(s);
        inputs.clear();
        devExtras.clear();
        coreExtras.clear();
        coreExtraPointers.clear();
        owned.clear();
        devhost::ClearJournal();
    }
};

// A string that the core host can wrap: a byte ahead of the text and a zero after it.
std::string_view Own(Prepared *p, std::string_view bytes) {
    // The view is taken only after the last byte is appended, when the text no longer moves. For
    // "abc" the string holds 5 bytes and the view covers the 3 from index 1. The view lasts until
    // Drop clears the owned strings.
    auto s = std::make_unique<std::string>();
    s->reserve(bytes.size() + 2);
    s->push_back('\0');
    s->append(bytes);
    s->push_back('\0');
    std::string_view v(s->data() + 1, bytes.size());
    p->owned.push_back(std::move(s));
    return v;
}

std::string ToForm(std::string_view bytes, uint32_t from, uint32_t to) {
    return devhost::ConvertBytes(bytes, from, to).value_or(std::string());
}

// Only the call of RandomBytesStringQLX uses the size, as the number of bytes to produce. The
// largest value is two windows of 64 MiB, 134217728, which fits in 32 bits with sign.
Out Run(const TableRow &entry, const Input &in, HostString second, const std::vector<HostString> &extras, bool core) {
    return entry.call(core ? const_cast<HostString>(&in.core) : in.dev, second, extras, static_cast<int32_t>(in.bytes));
}

// On the core side the text comes from the last captured call, so capture must be on and no other
// core call may come in between. On the development side it must run before the result is
// released.
std::string ResultText(const TableRow &entry, const Out &out, bool core) {
    if (entry.scalar) return std::to_string(out.v);
    std::string bytes = core ? bench::LastCoreResult() : devhost::Bytes(out.s);
    return entry.lengthOnly ? std::to_string(bytes.size()) : bytes;
}

constexpr size_t KiB = 1024, MiB = 1024 * 1024;

// The name's prefix is the only mark of a sweep row. PrintSweep cuts these 6 characters off again,
// so the two must change together.
bool IsSweep(const TableRow &entry) { return entry.function.rfind("sweep ", 0) == 0; }

// Below 64 KiB, the sweep's windows together span less than the table's: a call on a few
// bytes costs what its instructions cost, and a miss to memory on each one would measure
// the memory instead, for the function and memcpy alike. At most 16384 windows over at
// most 4 MiB still leave the first-level cache far behind at every size, and a second
// input beside them stays within the last level.
constexpr size_t kSweepWindows = 16384;
constexpr size_t kSweepSpan = size_t{4} << 20;

// Bytes read and written a byte of input, from the checked calls through the core host:
// the input in the form the plug-in reads it, and what it builds in its own form.
struct Traffic {
    double read = 0, written = 0;
};
// Kept apart from the prepared inputs because those are dropped when the next row comes, while
// PrintSweep needs the figures of every row at the end.
std::map<size_t, Traffic> &RowTraffic() {
    static std::map<size_t, Traffic> traffic;
    return traffic;
}

// Builds the inputs of a row for both hosts and checks its first and last result. The one static
// slot means that a call for another row destroys what earlier references showed, so a caller must
// finish with one row before it asks for the next.
Prepared &PrepareRow(size_t row) {
    static Prepared prepared;
    // The library may enter a benchmark function several times while it looks for an iteration
    // count, and each mode of a row enters it again. Returning the kept inputs makes preparation
    // and check happen once as long as the modes of a row run one after another.
    if (prepared.row == row) return prepared;
    prepared.Drop();
    prepared.row = row;
    prepared.checkError.clear();
    const TableRow &entry = TableRows()[row];
    bench::UseHost(HostKind::Dev);
    size_t count = bench::WindowCount(entry.size);
    if (IsSweep(entry) && entry.size < 64 * KiB) {
        // The smallest of three limits wins. At 16 bytes that is 16384 windows, 256 KiB in all; at
        // 4 KiB the span allows 1024 windows, 4 MiB in all. For size 0 the inner maximum avoids a
        // division by zero, and WindowCount's 2 decides.
        count = std::min({count, kSweepWindows, std::max(size_t{2}, kSweepSpan / std::max(entry.size, size_t{1}))});
    }
    // One window more than there are inputs, so that the last input also has a following window
    // when the row pairs neighbours.
    std::vector<std::string_view> windows(count + 1);
    for (size_t k = 0; k <= count; ++k) windows[k] = bench::Window(entry.kind, entry.size, k);
    prepared.inputs.resize(count);
    for (size_t k = 0; k < count; ++k) {
        Input &in = prepared.inputs[k];
        in.arg = entry.prepare ? Own(&prepared, entry.prepare(windows[k])) : windows[k];
        // The core's bytes come from one of three places: a converted copy when the plug-in wants
        // another encoding, a private copy when the function writes into its input, or else the
        // argument itself. The record made below carries the tag that matches the bytes.
        in.coreBytes = entry.coreEncoding != 0 ? Own(&prepared, ToForm(in.arg, entry.argEncoding, entry.coreEncoding))
                       : entry.copyCore       ? Own(&prepared, in.arg)
                                             : in.arg;
        in.dev = devhost::NewString(in.arg, entry.argEncoding);
        in.core = bench::CoreRecord(in.coreBytes, entry.coreEncoding != 0 ? entry.coreEncoding : entry.argEncoding);
        in.bytes = in.arg.size();
        if (entry.second != Second::None) {
            std::string_view b = entry.second == Second::Next ? windows[k + 1] : in.arg;
            in.second = Own(&prepared, b);
            in.devSecond = devhost::NewString(in.second, entry.argEncoding);
            in.coreSecond = bench::CoreRecord(in.second, entry.argEncoding);
            // A row that joins two windows is rated by both: two of 64 KiB count as 131072 bytes a
            // call. With Second::Copy the rate stays that of the first argument.
            if (entry.second == Second::Next) in.bytes += in.second.size();
        }
        // The journal is emptied every 64 inputs, since small sizes create thousands of strings
        // here.
        if (k % 64 == 0) devhost::ClearJournal();
    }
    for (const std::string &e : entry.extras) {
        prepared.devExtras.push_back(devhost::NewString(e, EncodingUTF8));
        prepared.coreExtras.push_back(bench::CoreRecord(Own(&prepared, e), EncodingUTF8));
    }
    // A separate loop, because adding to coreExtras may move the records and would leave pointers
    // taken earlier dangling.
    for (HostStringRecord &r : prepared.coreExtras) prepared.coreExtraPointers.push_back(&r);

    // The check: the first and last input, through both hosts.
    prepared.checkKind = entry.model ? "model" : "host";
    double inBytes = 0, readBytes = 0, writtenBytes = 0;
    // The count is at least 2, so these are two different inputs. The last one ends the set, and
    // in a row that pairs neighbours it is the one that uses the spare window.
    for (size_t k : {size_t{0}, count - 1}) {
        const Input &in = prepared.inputs[k];
        bench::UseHost(HostKind::Dev);
        Out dev = Run(entry, in, in.devSecond, prepared.devExtras, false);
        std::string devText = ResultText(entry, dev, false);
        if (!entry.scalar) devhost::Release(dev.s);
        prepared.results[k == 0 ? 0 : 1] = devText;
        // Without a model the development host's answer becomes the reference for the core's. With
        // a model both hosts are held to the model.
        std::string expected = devText;
        if (entry.model) {
            expected = entry.model(in.arg, in.second);
            if (devText != expected) prepared.checkError = "the host's result differs from the model";
        }
        // Leaves before anything is added to the byte sums, so inBytes stays 0 for these rows and
        // no traffic is recorded.
        if (entry.noCore) continue;
        bench::UseHost(HostKind::Core);
        bench::SetCoreCapture(true);
        // An empty second argument goes to the core host as nil, just as Measure passes it, so the
        // checked call and the timed one take the same path.
        Out core = Run(entry, in, in.second.empty() ? nullptr : const_cast<HostString>(&in.coreSecond),
                       prepared.coreExtraPointers, true);
        std::string coreText = ResultText(entry, core, true);
        // What the plug-in reads is counted in its own form: 65536 ASCII characters become 131072
        // bytes of UTF-16, a read ratio of 2. A second argument is added, so XOR with a copy of
        // equal length also reads 2 bytes a byte of input.
        const double read = static_cast<double>(in.coreBytes.size() + in.second.size());
        inBytes += static_cast<double>(in.bytes);
        readBytes += read;
        // A function that writes into its input builds no new string, so the bytes it writes are
        // taken to be the bytes it reads.
        writtenBytes += entry.copyCore ? read : static_cast<double>(bench::LastCoreBuildLength());
        bench::SetCoreCapture(false);
        if (coreText != expected) prepared.checkError = "the core's result differs from the " + prepared.checkKind + "'s";
    }
    // The ratios cover both checked calls together. The condition leaves out rows of size 0, where
    // the division would have no meaning, and PrintSweep shows a dash for them.
    if (inBytes > 0) RowTraffic()[row] = Traffic{readBytes / inBytes, writtenBytes / inBytes};
    devhost::ClearJournal();
    return prepared;
}

// kPlain: through the core host with every family's plain form.
enum Mode { kCore, kHost, kMemcpy, kPeer, kPlain };
// Indexed by Mode, so the order must follow the enum. The same numbers stand in the benchmark
// names and index the arrays of a Cell, whose length is kModes.
const char *const kModeNames[] = {"core", "host", "memcpy", "peer", "plain"};
constexpr int kModes = 5;

// Times one mode of one row. Inputs are taken in turn, and the bytes are summed call by call
// rather than as size times iterations, because prepared arguments and text windows differ in
// length.
void Measure(benchmark::State &state, size_t row, Mode mode) {
    const TableRow &entry = TableRows()[row];
    Prepared &p = PrepareRow(row);
    if (!p.checkError.empty()) {
        // A row whose check failed gets no figures. The message travels with the run, and the
        // reporter shows it in the check column.
        state.SkipWithError(p.checkError.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const size_t count = p.inputs.size();
    size_t k = 0;
    int64_t bytes = 0;
    if (mode == kCore || mode == kHost || mode == kPlain) {
        const bool core = mode != kHost;
        bench::UseHost(core ? HostKind::Core : HostKind::Dev);
        const std::vector<HostString> &extras = core ? p.coreExtraPointers : p.devExtras;
        // The cap is set after PrepareRow has done its work and lifted right after the loop, since
        // it would otherwise slow every later benchmark in the process.
        if (mode == kPlain) IsaCap(Isa::Plain);
        for (auto _ : state) {
            const Input &in = p.inputs[k];
            HostString second = core ? (in.second.empty() ? nullptr : const_cast<HostString>(&in.coreSecond))
                                     : in.devSecond;
            Out out = Run(entry, in, second, extras, core);
            benchmark::DoNotOptimize(out);
            if (mode == kHost) {
                // The development host hands out a real string for each call, so its release
                // belongs to the time a caller pays and stays inside the loop.
                if (!entry.scalar) devhost::Release(out.s);
                // The host's journal would otherwise grow with every call.
                if ((k & 63) == 0) devhost::ClearJournal();
            }
            bytes += static_cast<int64_t>(in.bytes);
            // Wraps by comparison rather than by a division, which would show beside calls of a
            // few nanoseconds. Every input is used once before the first one comes round again.
            k = k + 1 == count ? 0 : k + 1;
        }
        if (mode == kPlain) IsaCap(IsaBest());
    } else if (mode == kMemcpy) {
        size_t largest = 0;
        for (const Input &in : p.inputs) largest = std::max(largest, in.arg.size() + in.second.size());
        // Sized for the largest input with its second, and zeroed by the vector before timing, so
        // the loop meets no page for the first time. The 64 spare bytes keep data() usable when
        // all inputs are empty.
        std::vector<char> to(largest + 64);
        for (auto _ : state) {
            const Input &in = p.inputs[k];
            memcpy(to.data(), in.arg.data(), in.arg.size());
            // Only a row that joins two windows copies both, which matches what in.bytes counts;
            // for a copied second argument the yardstick stays one copy of the input.
            if (entry.second == Second::Next) memcpy(to.data() + in.arg.size(), in.second.data(), in.second.size());
            benchmark::ClobberMemory();
            bytes += static_cast<int64_t>(in.bytes);
            k = k + 1 == count ? 0 : k + 1;
        }
    } else if (!entry.paired) {
        // One output string serves all iterations, so a peer that grows it once can use the memory
        // again in later calls.
        std::string out;
        for (auto _ : state) {
            const Input &in = p.inputs[k];
            benchmark::DoNotOptimize(entry.peer.run(entry.peerOnArgument ? in.arg : in.coreBytes, &out));
            bytes += static_cast<int64_t>(in.bytes);
            k = k + 1 == count ? 0 : k + 1;
        }
    } else {
        // A row whose goal is a ratio to its peer, bound by the same calls in both (the
        // draws of rand): timed loops seconds apart differ by more than the goal's margin
        // on a shared machine, so the core and the peer take turns on the same input, and
        // the ratio is the median of the turns'.
        std::string out;
        std::vector<double> ratios;
        bench::UseHost(HostKind::Core);
        using Clock = std::chrono::steady_clock;
        auto core = [&](const Input &in) {
            // The library's clock stands still while the core runs, so the mode's own rate remains
            // that of the peer. The core's time comes from a separate clock read inside the pause,
            // which keeps the cost of pausing out of it.
            state.PauseTiming();
            const auto t0 = Clock::now();
            HostString second = in.second.empty() ? nullptr : const_cast<HostString>(&in.coreSecond);
            benchmark::DoNotOptimize(Run(entry, in, second, p.coreExtraPointers, true));
            const auto t1 = Clock::now();
            state.ResumeTiming();
            return std::chrono::duration<double>(t1 - t0).count();
        };
        for (auto _ : state) {
            const Input &in = p.inputs[k];
            // Each goes first in every other turn, so neither always meets the other's cache.
            const bool coreFirst = ratios.size() % 2 == 1;
            // With no ratios yet the peer goes first, in the second turn the core does, and so on.
            // If the core did not go first, it is called below, after the peer.
            const double coreFirstTime = coreFirst ? core(in) : 0;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(entry.peer.run(entry.peerOnArgument ? in.arg : in.coreBytes, &out));
            const double peerTime = std::chrono::duration<double>(Clock::now() - t0).count();
            const double coreTime = coreFirst ? coreFirstTime : core(in);
            // Peer time over core time is the core's speed relative to the peer: 2 ms against 1 ms
            // gives 2.0, the core twice as fast.
            ratios.push_back(peerTime / coreTime);
            bytes += static_cast<int64_t>(in.bytes);
            k = k + 1 == count ? 0 : k + 1;
        }
        std::sort(ratios.begin(), ratios.end());
        // Takes the element in the middle of the sorted turns. RegisterRows asks for 101 or 11
        // turns, so index 50 or 5 has equally many on either side.
        if (!ratios.empty()) state.counters["core_per_peer"] = ratios[ratios.size() / 2];
        state.counters["turns"] = static_cast<double>(ratios.size());
    }
    state.SetBytesProcessed(bytes);
    bench::UseHost(HostKind::Dev);  // as any other benchmark in the binary expects
}

// ---- The rows ---------------------------------------------------------------------------

std::string NoHtmlMarks(std::string_view w) {
    std::string s(w);
    // Each mark becomes one space, so the length stays and the function has to look at the whole
    // input to answer yes. The row's model expects 1 every time. The five marks are ASCII, so no
    // byte within a longer UTF-8 character can match.
    for (char &c : s) {
        if (c == '"' || c == '&' || c == '\'' || c == '<' || c == '>') c = ' ';
    }
    return s;
}

// The plug-in's own encoders make the decoders' inputs.
std::string ThroughHost(HostString (*f)(HostString), std::string_view w, uint32_t encoding) {
    // Selects the development host itself, as the encoder's result is read back through it. The
    // bytes are copied out before either string is released, so the returned text does not depend
    // on the host's strings.
    bench::UseHost(HostKind::Dev);
    HostString s = devhost::NewString(w, encoding);
    HostString r = f(s);
    std::string out = devhost::Bytes(r);
    devhost::Release(r);
    devhost::Release(s);
    return out;
}

HostString Qp72(HostString s) { return EncodingToQuotedPrintable2QLX(s, 72); }

// S and V wrap a string or a number as the Out of a call. The field left at its default is not
// read: ResultText looks at v for scalar rows and at s for the others.
Out S(HostString s) { return Out{s, 0}; }
Out V(int64_t v) { return Out{nullptr, v}; }

// Hex dump layouts besides the common one, each a row: texts as the caller gives them,
// nullptr for nil.
struct DumpLayout {
    const char *name;
    int32_t hexlen, linelen;
    const char *start, *end, *spacer, *filler;
};
// A new layout also needs its entry in kDumpCalls and kDumpModels, because AddRows indexes all
// three with the same number. The name becomes part of the row's function name.
constexpr std::array<DumpLayout, 4> kDumpLayouts = {{
    {"8, 4, [, ], space, .", 8, 4, "[", "]", " ", "."},
    {"1, 1, LF", 1, 1, nullptr, "\n", nullptr, nullptr},
    {"4, 8, LF, empty spacer", 4, 8, nullptr, "\n", "", nullptr},
    {"2, 16, long start and end", 2, 16, "<tr><td class=\"offset\">", "</td></tr>\n", " ", nullptr},
}};

// Static storage, because DumpText returns the addresses of these records and each DumpCall keeps
// them for the rest of the process.
HostStringRecord gDumpTexts[kDumpLayouts.size()][4];

HostString DumpText(const char *text, HostStringRecord *record) {
    // Nil and empty text are kept apart: a null pointer stays nil, while "" becomes a record of
    // length 0. The third layout uses both, nil for start and empty for the spacer.
    if (text == nullptr) return nullptr;
    // Over static text, with the host's byte ahead of it taken from the byte before.
    static std::vector<std::unique_ptr<std::string>> kept;
    // The list holds every text until the process ends, since the records go on referring to them.
    // For "[" the string has 3 bytes and the record covers the one in the middle.
    kept.push_back(std::make_unique<std::string>(std::string(1, '\0') + text + '\0'));
    *record = bench::CoreRecord(std::string_view(kept.back()->data() + 1, strlen(text)), EncodingUTF8);
    return record;
}

// Both hosts read the core-host records alike: the texts are ASCII and never converted.
template <size_t k>
Out DumpCall(HostString in, HostString, const std::vector<HostString> &, int32_t) {
    // Each layout has its own instance of the template and so its own texts, built at the first
    // call. PrepareRow's check makes that call, so the timed loops find them ready.
    static HostString texts[4] = {DumpText(kDumpLayouts[k].start, &gDumpTexts[k][0]),
                                  DumpText(kDumpLayouts[k].end, &gDumpTexts[k][1]),
                                  DumpText(kDumpLayouts[k].spacer, &gDumpTexts[k][2]),
                                  DumpText(kDumpLayouts[k].filler, &gDumpTexts[k][3])};
    const DumpLayout &l = kDumpLayouts[k];
    return S(HexstringQLX(in, l.hexlen, l.linelen, texts[0], texts[1], texts[2], texts[3]));
}

// The reference takes no nil, so absent texts become empty ones, except the filler, for which nil
// stands for the digit 0.
template <size_t k>
std::string DumpModel(std::string_view a, std::string_view) {
    const DumpLayout &l = kDumpLayouts[k];
    auto text = [](const char *t) { return std::string(t ? t : ""); };
    return reference::HexDump(std::string(a), l.hexlen, l.linelen, text(l.start), text(l.end), text(l.spacer),
                              l.filler ? l.filler : "0");
}

// One instance for each layout, as a plain function pointer cannot carry the layout's index.
constexpr Call kDumpCalls[] = {DumpCall<0>, DumpCall<1>, DumpCall<2>, DumpCall<3>};
constexpr Model kDumpModels[] = {DumpModel<0>, DumpModel<1>, DumpModel<2>, DumpModel<3>};

// Fills the list block by block. The order of the blocks decides the row numbers, which
// --peer-rows and the benchmark names use, so a block put in the middle renumbers all rows after
// it.
void AddRows() {
    namespace pr = bench::peer;
    std::vector<TableRow> &rows = TableRows();
    // Adds one row for each kind and size, with the sizes innermost: Text and Random over the two
    // table sizes give Text 64 KiB, Text 16 MiB, Random 64 KiB, Random 16 MiB. The template row is
    // taken by value, so the caller's s keeps its fields.
    auto both = [&](TableRow s, std::initializer_list<Kind> kinds, std::initializer_list<size_t> sizes) {
        for (Kind k : kinds) {
            for (size_t n : sizes) {
                s.kind = k;
                s.size = n;
                rows.push_back(s);
            }
        }
    };
    // The sweep at the end starts from the rows of exactly 64 KiB, so a table without that size
    // would leave its functions out of the sweep.
    const auto table = {64 * KiB, 16 * MiB};

    TableRow s;
    // Every block begins by resetting s, so that no encoding, peer or flag of the block before
    // carries over.
    s = {};
    s.function = "IsASCIIStringQLX";
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return V(IsASCIIString1QLX(in)); };
    s.scalar = true;
    s.model = [](std::string_view a, std::string_view) { return std::to_string(reference::IsAscii(std::string(a), 0)); };
    both(s, {Kind::Text}, table);

    s = {};
    s.function = "StringIsHTMLreadyQLX";
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return V(StringIsHTMLreadyQLX(in)); };
    s.scalar = true;
    s.prepare = NoHtmlMarks;
    s.model = [](std::string_view, std::string_view) { return std::string("1"); };
    both(s, {Kind::Text}, table);

    for (const char *find : {"e", "the "}) {
        s = {};
        s.function = std::string("CountOccurancesQLX '") + find + "'";
        s.call = [](HostString in, HostString, const std::vector<HostString> &x, int32_t) {
            return V(CountOccurancesQLX(in, x[0]));
        };
        s.scalar = true;
        s.extras = {find};
        // The second character tells the two searches apart: it is the terminating zero for "e"
        // and 'h' for "the ". Each model names its literal again because it cannot capture find.
        s.model = find[1] == 0 ? Model([](std::string_view a, std::string_view) {
            return std::to_string(reference::Count(std::string(a), "e"));
        })
                               : Model([](std::string_view a, std::string_view) {
                                     return std::to_string(reference::Count(std::string(a), "the "));
                                 });
        both(s, {Kind::Text}, table);
    }

    for (const char *key : {"abc", "abcd"}) {
        s = {};
        // For "abc" key[3] is the terminating zero, for "abcd" it is 'd', so this one test picks
        // the label here and the matching model below.
        s.function = std::string("StringXORQLX b of ") + (key[3] ? "4" : "3");
        s.argEncoding = EncodingUnknown;
        s.call = [](HostString in, HostString, const std::vector<HostString> &x, int32_t) { return S(StringXORQLX(in, x[0])); };
        s.extras = {key};
        s.model = key[3] ? Model([](std::string_view a, std::string_view) { return reference::Bitwise(reference::Op::Xor, std::string(a), "abcd"); })
                         : Model([](std::string_view a, std::string_view) { return reference::Bitwise(reference::Op::Xor, std::string(a), "abc"); });
        both(s, {Kind::Random}, table);
    }
    s = {};
    s.function = "StringXORQLX b of a's length";
    s.argEncoding = EncodingUnknown;
    s.second = Second::Copy;
    s.call = [](HostString in, HostString b, const std::vector<HostString> &, int32_t) { return S(StringXORQLX(in, b)); };
    s.model = [](std::string_view a, std::string_view b) { return reference::Bitwise(reference::Op::Xor, std::string(a), std::string(b)); };
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "ReplaceNonPrintableCharactersQLX";
    s.argEncoding = EncodingUnknown;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) {
        return S(ReplaceNonPrintableCharactersQLX(in, 46));
    };
    s.model = [](std::string_view a, std::string_view) { return reference::ReplaceNonPrintable(std::string(a), 46); };
    both(s, {Kind::Random, Kind::Text}, table);

    s = {};
    s.function = "ConcatBinaryStringsQLX a, b";
    s.argEncoding = EncodingUnknown;
    s.second = Second::Next;
    s.call = [](HostString in, HostString b, const std::vector<HostString> &, int32_t) {
        return S(ConcatBinaryStrings2QLX(in, b));
    };
    s.model = [](std::string_view a, std::string_view b) { return std::string(a) + std::string(b); };
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "EncodingToHexQLX";
    s.argEncoding = EncodingUnknown;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(EncodingToHexQLX(in)); };
    s.model = [](std::string_view a, std::string_view) { return reference::HexEncode(std::string(a)); };
    s.peer = pr::HexEncode();
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "DecodingFromHexQLX";
    s.argEncoding = EncodingASCII;
    // Half a window of bytes makes a full window of digits: 32768 bytes give 65536 digits, so the
    // argument has the size the row is listed under.
    s.prepare = [](std::string_view w) { return reference::HexEncode(std::string(w.substr(0, w.size() / 2))); };
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(DecodingFromHexQLX(in)); };
    s.model = [](std::string_view a, std::string_view) { return reference::HexDecode(std::string(a)); };
    s.peer = pr::HexDecode();
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "HexstringQLX 2, 16, space, LF";
    s.argEncoding = EncodingUnknown;
    // The order matters to the call below, where x[0] is the line's end and x[1] the spacer.
    s.extras = {"\n", " "};
    s.call = [](HostString in, HostString, const std::vector<HostString> &x, int32_t) {
        return S(HexstringQLX(in, 2, 16, nullptr, x[0], x[1], nullptr));
    };
    s.model = [](std::string_view a, std::string_view) {
        return reference::HexDump(std::string(a), 2, 16, "", "\n", " ", "");
    };
    both(s, {Kind::Random}, table);

    for (size_t k = 0; k < kDumpLayouts.size(); ++k) {
        s = {};
        s.function = std::string("HexstringQLX ") + kDumpLayouts[k].name;
        s.argEncoding = EncodingUnknown;
        s.call = kDumpCalls[k];
        s.model = kDumpModels[k];
        both(s, {Kind::Random}, table);
    }

    s = {};
    s.function = "EncodingToURLQLX";
    s.argEncoding = EncodingUnknown;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(EncodingToURL1QLX(in)); };
    s.model = [](std::string_view a, std::string_view) { return reference::UrlEncode(std::string(a), 0); };
    s.peer = pr::UrlEscape();
    both(s, {Kind::Text, Kind::Random}, table);

    s = {};
    s.function = "DecodingFromURLQLX";
    s.argEncoding = EncodingASCII;
    // An escaped byte takes 3 characters and any other 1, so half of a 64 KiB window gives between
    // 32768 and 98304 bytes. The argument's real length is what the rate counts.
    s.prepare = [](std::string_view w) { return reference::UrlEncode(std::string(w.substr(0, w.size() / 2)), 0); };
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(DecodingFromURL1QLX(in)); };
    s.model = [](std::string_view a, std::string_view) { return reference::UrlDecode(std::string(a), 0); };
    s.peer = pr::UrlUnescape();
    both(s, {Kind::Text, Kind::Random}, table);

    s = {};
    s.function = "EncodingToQuotedPrintableQLX";
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) {
        return S(EncodingToQuotedPrintable2QLX(in, 72));
    };
    s.model = [](std::string_view a, std::string_view) { return reference::QpEncode(std::string(a), 72); };
    s.peer = pr::QpEncode();
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "DecodingFromQuotedPrintableQLX";
    s.argEncoding = EncodingASCII;
    // The plug-in's encoder makes the input, while the model that judges the decoder is the
    // reference. Two thirds of the window are taken to leave room for the escapes and line ends
    // that encoding adds.
    s.prepare = [](std::string_view w) { return ThroughHost(Qp72, w.substr(0, w.size() * 2 / 3), EncodingUTF8); };
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) {
        return S(DecodingFromQuotedPrintableQLX(in));
    };
    s.model = [](std::string_view a, std::string_view) { return reference::QpDecode(std::string(a)); };
    s.peer = pr::QpDecode();
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "EncodingToHTMLQLX";
    // No model is set here, so the core's result is compared with the development host's. The
    // argument stays UTF-8 and the core host gets a UTF-16 copy, which keeps the conversion out of
    // the core's time.
    s.coreEncoding = EncodingUTF16;
    s.textResult = true;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(EncodingToHTMLQLX(in)); };
    s.peer = pr::HtmlEncode();
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "DecodingFromHTMLQLX";
    s.coreEncoding = EncodingUTF16;
    s.textResult = true;
    s.prepare = [](std::string_view w) { return ThroughHost(EncodingToHTMLQLX, w.substr(0, w.size() / 2), EncodingUTF8); };
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(DecodingFromHTMLQLX(in)); };
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "RemoveHTMLTagsQLX";
    s.coreEncoding = EncodingUTF8;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(RemoveHTMLTagsQLX(in)); };
    s.model = [](std::string_view a, std::string_view) { return reference::RemoveTags(std::string(a), ""); };
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "RemoveHTMLTagsWithQLX \"NL\"";
    s.coreEncoding = EncodingUTF8;
    s.extras = {"NL"};
    s.call = [](HostString in, HostString, const std::vector<HostString> &x, int32_t) {
        return S(RemoveHTMLTagsWithQLX(in, x[0]));
    };
    s.model = [](std::string_view a, std::string_view) { return reference::RemoveTags(std::string(a), "NL"); };
    both(s, {Kind::Text}, table);

    struct CodePageRow {
        const char *name;
        bool encoder, cp1252;
        HostString (*f)(HostString);
        pr::Peer peer;
    };
    // The four code page functions differ in direction and in table, so the two flags choose
    // encodings, model and kinds. The calls are told apart by comparing c.f, since a call cannot
    // capture it.
    for (const CodePageRow &c : {
             CodePageRow{"DecodingFromISO8859QLX", false, false, DecodingFromISO8859QLX, pr::Latin1ToUtf8()},
             CodePageRow{"DecodingFromCP1252QLX", false, true, DecodingFromCP1252QLX, pr::Cp1252ToUtf8()},
             CodePageRow{"EncodingToISO8859QLX", true, false, EncodingToISO8859QLX, pr::Utf8ToLatin1()},
             CodePageRow{"EncodingToCP1252QLX", true, true, EncodingToCP1252QLX, pr::Utf8ToCp1252()},
         }) {
        s = {};
        s.function = c.name;
        s.peer = c.peer;
        if (c.encoder) {
            s.coreEncoding = EncodingUTF16;
            s.model = c.cp1252 ? Model([](std::string_view a, std::string_view) { return reference::EncodeCodePage(reference::CodePoints(std::string(a)), reference::Cp1252ByteOf); })
                               : Model([](std::string_view a, std::string_view) { return reference::EncodeCodePage(reference::CodePoints(std::string(a)), reference::Latin1ByteOf); });
        } else {
            s.argEncoding = EncodingUnknown;
            s.textResult = true;
            s.model = c.cp1252 ? Model([](std::string_view a, std::string_view) { return reference::Utf8(reference::DecodeCodePage(std::string(a), reference::Cp1252ToCodePoint)); })
                               : Model([](std::string_view a, std::string_view) { return reference::Utf8(reference::DecodeCodePage(std::string(a), reference::Latin1ToCodePoint)); });
        }
        // Captureless calls, one per function.
        if (c.f == DecodingFromISO8859QLX) {
            s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(DecodingFromISO8859QLX(in)); };
        } else if (c.f == DecodingFromCP1252QLX) {
            s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(DecodingFromCP1252QLX(in)); };
        } else if (c.f == EncodingToISO8859QLX) {
            s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(EncodingToISO8859QLX(in)); };
        } else {
            s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(EncodingToCP1252QLX(in)); };
        }
        if (c.encoder) {
            // Encoders start from characters and therefore get kinds that hold UTF-8 text.
            // Decoders accept any byte, so they also run on random data.
            both(s, {Kind::Text, Kind::Latin, Kind::Mixed}, table);
        } else {
            both(s, {Kind::Random, Kind::Text}, table);
        }
    }

    s = {};
    s.function = "UnicodeStringQLX (host: UTF-8 to UTF-16)";
    s.noCore = true;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(UnicodeStringQLX(in)); };
    s.peer = pr::Utf8ToUtf16();
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "NativeStringQLX (host: UTF-16 to UTF-8)";
    s.noCore = true;
    s.argEncoding = EncodingUTF16;
    // The argument itself is UTF-16 here, which makes the conversion to UTF-8 part of the timed
    // call. The peer reads the same UTF-16 bytes.
    s.prepare = [](std::string_view w) { return ToForm(w, EncodingUTF8, EncodingUTF16); };
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) { return S(NativeStringQLX(in)); };
    s.peer = pr::Utf16ToUtf8();
    both(s, {Kind::Text, Kind::Mixed}, table);

    s = {};
    s.function = "RandomBytesStringQLX";
    s.lengthOnly = true;  // the bytes are the draws'
    s.argEncoding = EncodingUnknown;
    // The input serves only for its length: n is the window's size, and the model checks that the
    // result is that long.
    s.call = [](HostString, HostString, const std::vector<HostString> &, int32_t n) {
        return S(RandomBytesStringQLX(n, 0));
    };
    s.model = [](std::string_view a, std::string_view) { return std::to_string(a.size()); };
    s.paired = true;
    s.peer = {"rand() loop", [](std::string_view in, std::string *out) -> size_t {
                  char *to = &(*out)[0];
                  // Grows the block at the first call only, and fetches the pointer again since
                  // resizing may move the bytes. Later turns then time little more than the draws.
                  if (out->size() < in.size()) {
                      out->resize(in.size());
                      to = &(*out)[0];
                  }
                  for (size_t i = 0; i < in.size(); ++i) to[i] = static_cast<char>(rand() & 0xFF);
                  return in.size();
              }};
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "StrCompBytesQLX (equal)";
    s.argEncoding = EncodingUnknown;
    // Equal bytes in separate storage: the comparison finds no difference to stop at, and the two
    // arguments do not share an address.
    s.second = Second::Copy;
    s.scalar = true;
    s.call = [](HostString in, HostString b, const std::vector<HostString> &, int32_t) { return V(StrCompBytesQLX(in, b)); };
    s.model = [](std::string_view, std::string_view) { return std::string("0"); };
    both(s, {Kind::Random}, table);

    s = {};
    s.function = "ClearStringContentQLX";
    s.argEncoding = EncodingUnknown;
    s.scalar = true;
    // The function returns nothing, so the call reports a constant 0 that the model matches. The
    // check therefore proves that both calls complete, not what the cleared bytes hold.
    s.copyCore = true;
    s.call = [](HostString in, HostString, const std::vector<HostString> &, int32_t) {
        ClearStringContentQLX(in);
        return V(0);
    };
    s.model = [](std::string_view, std::string_view) { return std::string("0"); };
    both(s, {Kind::Random}, table);

    // The sweep: every row of the plug-in's own over every size.
    const size_t count = rows.size();
    for (size_t i = 0; i < count; ++i) {
        // Each function and kind has exactly one row of 64 KiB, so this size picks every
        // combination once.
        if (rows[i].noCore || rows[i].size != 64 * KiB) continue;
        // A copy, not a reference: the push_back below may move the whole list while g is still in
        // use.
        TableRow g = rows[i];
        g.function = "sweep " + g.function;
        for (size_t n : {size_t{0}, size_t{1}, size_t{16}, size_t{64}, size_t{256}, KiB, 4 * KiB, 64 * KiB, MiB, 16 * MiB,
                         64 * MiB}) {
            // Leaves out sizes beyond the window limit: 11 sizes remain where it is 64 MiB, and 10
            // where it is 16 MiB.
            if (n > bench::kLargestWindow) continue;
            g.size = n;
            rows.push_back(g);
        }
    }
}

// ---- The inputs of the interpreters' peers -------------------------------------------------
// scripts/bench --peers times PHP, Python and Node over the very bytes the table's rows take.
// Each row's inputs go into DIR, one file for each set of inputs (rows that take the same
// windows share it), with the development host's results for the first and the last input,
// against which a peer's results are checked; DIR/manifest.json says which file is which.
std::string Json(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Writes the parts one after another without separators. After a failed write the rest are
// skipped, but the file is still closed, and the result of closing counts too, because buffered
// bytes may fail only then.
bool WriteBytes(const std::string &path, const std::vector<std::string_view> &parts) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    for (std::string_view p : parts) ok = ok && std::fwrite(p.data(), 1, p.size(), f) == p.size();
    return std::fclose(f) == 0 && ok;
}

// rows: the table's numbers, or empty for every row of the table (the sweeps have no peers).
int WritePeerInputs(const std::string &dir, const std::vector<size_t> &rows) {
    std::map<std::string, std::string> sets;  // what makes a set of inputs -> its file
    std::string manifest = "{\"rows\": [\n", setLengths;
    bool first = true;
    for (size_t row = 0; row < TableRows().size(); ++row) {
        const TableRow &entry = TableRows()[row];
        if (IsSweep(entry)) continue;
        if (!rows.empty() && std::find(rows.begin(), rows.end(), row) == rows.end()) continue;
        Prepared &p = PrepareRow(row);
        const size_t count = p.inputs.size();
        char key[128];
        // The key holds just what shapes the arguments: kind, size, preparer, and whether a
        // following window is added. Rows with plain random windows of one size thus share a file,
        // even with a copied second argument, since the copy repeats bytes already there.
        std::snprintf(key, sizeof key, "%c/%zu/%p/%d", static_cast<char>(entry.kind), entry.size,
                      reinterpret_cast<void *>(entry.prepare), entry.second == Second::Next);
        // Looking the key up inserts it, so the map's size already includes the new set and the
        // first file is in-1.bin. The reference remains good, as later insertions do not move a
        // map's entries.
        std::string &file = sets[key];
        if (file.empty()) {
            file = "in-" + std::to_string(sets.size()) + ".bin";
            std::vector<std::string_view> parts;
            for (const Input &in : p.inputs) parts.push_back(in.arg);
            // Each second window is the next input's first, so only the last input's partner is
            // missing from the file. It follows as an extra part: count inputs give count + 1
            // lengths.
            if (entry.second == Second::Next) parts.push_back(p.inputs.back().second);
            if (!WriteBytes(dir + "/" + file, parts)) {
                std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), file.c_str());
                return 1;
            }
            setLengths += std::string(setLengths.empty() ? "" : ",\n") + "  " + Json(file) + ": [";
            // The lengths let a reader cut the joined file back into its inputs, which may differ
            // in size. They are gathered separately and go into the manifest after the rows.
            for (size_t k = 0; k < parts.size(); ++k) setLengths += (k ? "," : "") + std::to_string(parts[k].size());
            setLengths += "]";
        }
        std::string expect[2] = {"expect-" + std::to_string(row) + "-first.bin", "expect-" + std::to_string(row) + "-last.bin"};
        for (int i = 0; i < 2; ++i) {
            if (!WriteBytes(dir + "/" + expect[i], {p.results[i]})) {
                std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), expect[i].c_str());
                return 1;
            }
        }
        std::string extras;
        for (const std::string &e : entry.extras) extras += (extras.empty() ? "" : ", ") + Json(e);
        // Tells the reader that the function works on UTF-16 on at least one side: in the
        // plug-in's input, in its result, or in the argument itself.
        const bool utf16 = entry.coreEncoding == EncodingUTF16 || entry.textResult || entry.argEncoding == EncodingUTF16;
        manifest += std::string(first ? "" : ",\n") + "  {\"row\": " + std::to_string(row) +
                    ", \"function\": " + Json(entry.function) + ", \"kind\": \"" + static_cast<char>(entry.kind) +
                    "\", \"size\": " + std::to_string(entry.size) + ", \"inputs\": " + Json(file) +
                    ", \"count\": " + std::to_string(count) + ", \"second\": \"" +
                    (entry.second == Second::Next ? "next" : entry.second == Second::Copy ? "copy" : "none") +
                    "\", \"extras\": [" + extras + "], \"utf16\": " + (utf16 ? "true" : "false") +
                    ", \"expect\": [" + Json(expect[0]) + ", " + Json(expect[1]) + "], \"checkError\": " +
                    Json(p.checkError) + "}";
        first = false;
    }
    manifest += "\n],\n\"sets\": {\n" + setLengths + "\n}}\n";
    // Written last, once every file it names has been written; an earlier failure returns 1 before
    // this point.
    if (!WriteBytes(dir + "/manifest.json", {manifest})) {
        std::fprintf(stderr, "cannot write %s/manifest.json\n", dir.c_str());
        return 1;
    }
    return 0;
}

// ---- The report ---------------------------------------------------------------------------
class TableReporter : public benchmark::BenchmarkReporter {
  public:
    TableReporter() {
        console_.SetOutputStream(&std::cout);
        console_.SetErrorStream(&std::cerr);
    }
    bool ReportContext(const Context &context) override { return console_.ReportContext(context); }
    // Sorts finished runs into the cells of their rows. Benchmarks registered elsewhere in the
    // binary do not match the two name patterns and go on to the console reporter.
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> others;
        for (const Run &run : runs) {
            std::string name = run.benchmark_name();
            size_t row = 0, mode = 0;
            // Only the start of the name is parsed, so what the library appends does no harm:
            // "table/12/3/real_time" gives row 12 and mode 3.
            if (sscanf(name.c_str(), "table/%zu/%zu", &row, &mode) != 2 &&
                sscanf(name.c_str(), "sweep/%zu/%zu", &row, &mode) != 2) {
                others.push_back(run);
                continue;
            }
            Cell &cell = cells_[row];
            if (run.error_occurred) {
                // An error in any mode marks the whole row, while figures from modes that
                // succeeded stay in the cell.
                cell.error = run.error_message;
                continue;
            }
            // With --benchmark_repetitions, each cell is the median of its repetitions (the
            // library's own aggregates are left out).
            if (run.run_type == Run::RT_Aggregate) continue;
            auto it = run.counters.find("bytes_per_second");
            cell.rates[mode].push_back(it != run.counters.end() ? it->second.value / 1e6 : 0);
            // Recomputed after every repetition, so the cell holds a proper median however many
            // repetitions there are.
            cell.rate[mode] = Median(cell.rates[mode]);
            cell.seen[mode] = true;
            // The library gives the total seconds of all iterations, so 0.05 s over 1000
            // iterations come out as 50000 ns a call.
            cell.nsPerCall[mode].push_back(run.iterations > 0 ? run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) : 0);
            cell.ns[mode] = Median(cell.nsPerCall[mode]);
            if (auto turns = run.counters.find("core_per_peer"); turns != run.counters.end()) {
                cell.paired = turns->second.value;
                cell.turns = static_cast<size_t>(run.counters.at("turns").value);
            }
            // Progress goes to stderr, apart from the tables on stdout, and shows the repetition
            // just finished rather than the median.
            std::fprintf(stderr, "  %-50s %c %6s %-6s %10.0f MB/s %10.1f ns\n", TableRows()[row].function.c_str(),
                         static_cast<char>(TableRows()[row].kind), SizeText(TableRows()[row].size).c_str(), kModeNames[mode],
                         cell.rates[mode].back(), cell.nsPerCall[mode].back());
        }
        if (!others.empty()) console_.ReportRuns(others);
    }
    // The tables wait until here because their ratios need several modes of a row, which arrive in
    // separate runs.
    void Finalize() override {
        console_.Finalize();
        Print();
        PrintPaired();
        PrintSweep();
    }

  private:
    struct Cell {
        std::vector<double> rates[kModes];  // one a repetition
        double rate[kModes] = {};            // their median
        std::vector<double> nsPerCall[kModes];
        double ns[kModes] = {};
        bool seen[kModes] = {};
        double paired = 0;  // core / peer, the median of turns on the same input
        size_t turns = 0;
        std::string error;
    };

    // Takes the values by copy since it sorts them, which leaves the order of the repetitions in
    // the cell alone. An even number gives the mean of the two in the middle: 1, 2, 3, 10 give
    // 2.5.
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static std::string SizeText(size_t n) {
        return n >= MiB ? std::to_string(n / MiB) + " MiB" : n >= KiB ? std::to_string(n / KiB) + " KiB" : std::to_string(n) + " B";
    }
    // Fewer decimals for larger values: 0.05 prints as 0.050, 12.5 as 12.50 and 1234 as 1234. A
    // figure that was not measured prints as a dash rather than as 0.
    static std::string Number(double v, bool have) {
        if (!have) return "—";
        char text[32];
        std::snprintf(text, sizeof text, v < 0.1 ? "%.3f" : v < 100 ? "%.2f" : "%.0f", v);
        return text;
    }
    static std::string Rate(const Cell &c, int mode) {
        if (!c.seen[mode]) return "—";
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", c.rate[mode]);
        return text;
    }
    static std::string Ratio(double a, double b, bool have) {
        // A mode that did not run, or a divisor of 0, gives a dash, so a row whose peer is absent
        // still prints all its columns.
        if (!have || b <= 0) return "—";
        char text[32];
        std::snprintf(text, sizeof text, a / b < 0.1 ? "%.3f" : "%.2f", a / b);
        return text;
    }

    void Print() {
        std::printf("\nrbstrings: MB/s of input; xM = core / memcpy\n\n");
        std::printf("| # | function | kind | size | core MB/s | host MB/s | memcpy MB/s | xM | host xM | peer | peer MB/s | "
                    "host / peer | check |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        for (const auto &[row, c] : cells_) {
            const TableRow &entry = TableRows()[row];
            if (IsSweep(entry)) continue;
            std::string check = !c.error.empty() ? "FAILED: " + c.error : entry.model ? "model" : "host";
            // The temporary strings behind the c_str() calls live until the whole statement ends,
            // so they may be built inside the argument list. A peer with a name but no function is
            // listed as absent.
            std::printf("| %zu | %s | %c | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row, entry.function.c_str(),
                        static_cast<char>(entry.kind), SizeText(entry.size).c_str(), Rate(c, kCore).c_str(),
                        Rate(c, kHost).c_str(), Rate(c, kMemcpy).c_str(),
                        Ratio(c.rate[kCore], c.rate[kMemcpy], c.seen[kCore] && c.seen[kMemcpy]).c_str(),
                        Ratio(c.rate[kHost], c.rate[kMemcpy], c.seen[kHost] && c.seen[kMemcpy]).c_str(),
                        entry.peer.name == nullptr ? "—"
                        : entry.peer.run                     ? entry.peer.name
                                                            : (std::string(entry.peer.name) + " (absent)").c_str(),
                        Rate(c, kPeer).c_str(), Ratio(c.rate[kHost], c.rate[kPeer], c.seen[kHost] && c.seen[kPeer]).c_str(),
                        check.c_str());
        }
        std::fflush(stdout);
    }

    // ns a call with the fastest forms and with the plain ones; xM, the core's time over
    // memcpy's of the same input; the bytes read and written a byte of input; and the
    // efficiency: the time memcpy takes to copy half the call's traffic over the core's.
    void PrintSweep() {
        std::printf("\nThe sweep: ns a call; plain = the plain forms forced; efficiency = memcpy of half the traffic / core\n\n"
                    "| # | function | kind | size | core ns | plain ns | plain / core | memcpy ns | xM | read | written | "
                    "efficiency | check |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        for (const auto &[row, c] : cells_) {
            const TableRow &entry = TableRows()[row];
            if (!IsSweep(entry)) continue;
            // The ratios need both times and a core time above 0; a filter on the command line may
            // have run only some of the modes.
            const bool timed = c.seen[kCore] && c.seen[kMemcpy] && c.ns[kCore] > 0;
            // Memcpy's time over the core's. With 1000 ns against 2000 ns this is 0.5; if the call
            // reads 1 byte and writes 2 for each byte of input, its traffic is 1.5 copies, and the
            // efficiency column shows 0.75.
            const double xM = timed ? c.ns[kMemcpy] / c.ns[kCore] : 0;
            auto t = RowTraffic().find(row);
            const bool traffic = t != RowTraffic().end() && entry.size > 0;
            std::string check = !c.error.empty() ? "FAILED: " + c.error : entry.model ? "model" : "host";
            std::printf("| %zu | %s | %c | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row,
                        entry.function.c_str() + 6, static_cast<char>(entry.kind), SizeText(entry.size).c_str(),
                        Number(c.ns[kCore], c.seen[kCore]).c_str(), Number(c.ns[kPlain], c.seen[kPlain]).c_str(),
                        Number(c.ns[kPlain] / c.ns[kCore], c.seen[kPlain] && c.seen[kCore] && c.ns[kCore] > 0).c_str(),
                        Number(c.ns[kMemcpy], c.seen[kMemcpy]).c_str(), Number(xM, timed).c_str(),
                        Number(traffic ? t->second.read : 0, traffic).c_str(),
                        Number(traffic ? t->second.written : 0, traffic).c_str(),
                        Number(traffic ? xM * (t->second.read + t->second.written) / 2 : 0, traffic && timed).c_str(),
                        check.c_str());
        }
        std::fflush(stdout);
    }

    // The rows whose goal is a ratio to the peer, from the core and the peer taking turns.
    void PrintPaired() {
        bool any = false;
        // Only a paired row in peer mode sets turns, so without such a run the whole section is
        // left out, heading included.
        for (const auto &[row, c] : cells_) any = any || c.turns > 0;
        if (!any) return;
        std::printf("\nCore over peer, taking turns on each input (median of the turns)\n\n"
                    "| # | function | kind | size | peer | core / peer | turns |\n|---|---|---|---|---|---|---|\n");
        for (const auto &[row, c] : cells_) {
            if (c.turns == 0) continue;
            const TableRow &entry = TableRows()[row];
            std::printf("| %zu | %s | %c | %s | %s | %.3f | %zu |\n", row, entry.function.c_str(),
                        static_cast<char>(entry.kind), SizeText(entry.size).c_str(), entry.peer.name, c.paired, c.turns);
        }
        std::fflush(stdout);
    }

    benchmark::ConsoleReporter console_;
    // Ordered by row number, so the tables follow the order of AddRows whatever order the runs
    // came in.
    std::map<size_t, Cell> cells_;
};

void RegisterRows(double minTime) {
    // Registers the modes of one row next to each other, which lets them share the inputs that
    // PrepareRow keeps for a single row.
    for (size_t row = 0; row < TableRows().size(); ++row) {
        const TableRow &entry = TableRows()[row];
        const bool sweep = IsSweep(entry);
        for (int mode = kCore; mode < kModes; ++mode) {
            if (mode == kCore && entry.noCore) continue;
            if (mode == kPeer && (entry.peer.run == nullptr || sweep)) continue;
            // A sweep row runs as core, memcpy and plain; a table row as core, host, memcpy and,
            // where there is one, peer.
            if (sweep ? mode == kHost : mode == kPlain) continue;
            std::string name = (sweep ? "sweep/" : "table/") + std::to_string(row) + "/" + std::to_string(mode);
            // Row and mode are captured by value, because the loop variables are gone by the time
            // the library runs the benchmark. Real time is used, so a call that waits is charged
            // for it.
            auto *b = benchmark::RegisterBenchmark(name.c_str(), [row, mode](benchmark::State &state) {
                          Measure(state, row, static_cast<Mode>(mode));
                      })->UseRealTime()->Unit(benchmark::kMillisecond);
            // Turns enough for a steady median, each turn a call of the core and one of the peer.
            if (mode == kPeer && entry.paired) {
                // A fixed odd number of turns gives a true middle value. Inputs above 1 MiB take
                // far longer a turn, so 11 must do where smaller ones get 101.
                b->Iterations(entry.size <= MiB ? 101 : 11);
            } else {
                b->MinTime(minTime);
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    // --table-min-time=S: seconds each timed loop runs at the least.
    // --peer-inputs=DIR [--peer-rows=3,4,...]: write the rows' inputs for the interpreters'
    // peers (bench/peers/run.py) instead of timing anything.
    double minTime = 0.05;
    std::string peerDir;
    std::vector<size_t> peerRows;
    // Collects what this function does not recognise, starting with the program's name at index 0,
    // because the library expects it there and would report the options handled here as unknown.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table-min-time=", 17) == 0) {
            minTime = std::atof(argv[i] + 17);
        } else if (std::strncmp(argv[i], "--peer-inputs=", 14) == 0) {
            peerDir = argv[i] + 14;
        } else if (std::strncmp(argv[i], "--peer-rows=", 12) == 0) {
            char *p = argv[i] + 12;
            while (*p != '\0') {
                char *end = p;
                peerRows.push_back(std::strtoul(p, &end, 10));
                if (end == p) break;
                // Steps over the comma after a number, so "3,4" yields 3 and then 4.
                p = *end == ',' ? end + 1 : end;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    // Comes before both ways on, since writing the peer inputs and registering the benchmarks both
    // walk the finished list.
    AddRows();
    if (!peerDir.empty()) return WritePeerInputs(peerDir, peerRows);
    RegisterRows(minTime);
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    // Has to outlive the run: it gathers every cell while the benchmarks go by, and the library
    // calls Finalize on it at the end to print the tables.
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
