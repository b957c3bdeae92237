// Every registered function called from several threads at once, through the
// development host, as a host with threads would call them. Each thread makes its own
// arguments; every result must equal the one the same call gives alone. Built also under
// ThreadSanitizer, which then checks that no two calls race on any memory. The
// quoted-printable encoder keeps one line length for the whole process, so every thread
// passes the same one; the URL functions are called with both options at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devhost/devhost.h"
#include "frame/host.h"
#include "html/html.h"

namespace {

// One argument as plain data, so that a single table of calls serves every thread while CallOnce
// builds host values of its own from it. The bytes are borrowed: they point into literals, kUtf16A
// or the text of SpacesAndPluses, which all outlive the threads. A boolean shares the integer
// field, as 0 or 1.
struct ArgSpec {
    devhost::Type type;
    const char *bytes;  // nullptr: nil
    size_t length;
    uint32_t encoding;
    int32_t integer;
};

// The length comes from the array type less the terminator, so zero bytes inside a literal count:
// "\x00\x7F\xFF" has N = 4 and gives length 3, where strlen would give 0.
template <size_t N>
constexpr ArgSpec S(const char (&text)[N], uint32_t encoding = EncodingUTF8) {
    return {devhost::Type::String, text, N - 1, encoding, 0};
}
// Null bytes, not a length of 0, are what make CallOnce pass a null string.
constexpr ArgSpec Nil() { return {devhost::Type::String, nullptr, 0, 0, 0}; }
constexpr ArgSpec I(int32_t i) { return {devhost::Type::Integer, nullptr, 0, 0, i}; }
constexpr ArgSpec B(bool b) { return {devhost::Type::Boolean, nullptr, 0, 0, b ? 1 : 0}; }

// The name and the number of arguments together choose the overload, so a name recurs in the table
// with different argument lists.
struct CallSpec {
    const char *name;
    std::vector<ArgSpec> args;
};

// The array holds five bytes with its terminator, so the length of 4 is given by hand in Calls.
const char kUtf16A[] = "a\0\xE9\0";  // "aé" in UTF-16, little-endian units

// Long enough that calls with different options overlap in the encoder's loop.
const std::string &SpacesAndPluses() {
    // Built once, even if threads arrive together, and never deleted: an ArgSpec keeps only the
    // pointer to its 2048 bytes, which must stay valid for as long as a table is in use.
    static const std::string *text = [] {
        auto *t = new std::string;
        for (int i = 0; i < 512; ++i) t->append("a b+");
        return t;
    }();
    return *text;
}

// A new registered function or overload needs a case here, or CallsCoverEveryDeclaration fails.
// The position in the list is the case number that the thread test uses for its lone results and
// its counts.
std::vector<CallSpec> Calls() {
    const ArgSpec utf16 = {devhost::Type::String, kUtf16A, 4, EncodingUTF16, 0};
    const ArgSpec url = {devhost::Type::String, SpacesAndPluses().data(), SpacesAndPluses().size(), EncodingUTF8, 0};
    return {
        {"RandomBytesStringQLX", {I(24)}},
        {"RandomBytesStringQLX", {I(24), B(true)}},
        {"StrCompBytesQLX", {S("abc"), S("abd")}},
        {"StrCompCharactersQLX", {utf16, S("a\xC3\xA9")}},
        {"CountOccurancesQLX", {S("abababab"), S("aba")}},
        {"ClearStringContentQLX", {S("secret")}},
        {"DetectUnicodeMarkersQLX", {S("\xEF\xBB\xBFx", EncodingUnknown)}},
        {"GetUnicodeMarkersQLX", {I(3)}},
        {"StringIsHTMLreadyQLX", {S("plain & <tag>")}},
        {"StringANDQLX", {S("\xFF\x0F\xF0\x55"), S("\x3C\xC3")}},
        {"StringORQLX", {S("\x01\x02\x04"), S("\x10")}},
        {"StringXORQLX", {S("key stream"), S("\x20\x01")}},
        {"UnicodeStringQLX", {S("\xC3\xA9t\xC3\xA9")}},
        {"NativeStringQLX", {utf16}},
        {"EncodingToHTMLQLX", {S("<a href='x'>\xC3\xA9 & \xF0\x9F\x98\x80</a>")}},
        {"DecodingFromHTMLQLX", {S("&lt;&eacute;&#128512;&amp;&#x41;")}},
        {"EncodingToURLQLX", {S("a b+c/\xC3\xA9")}},
        {"EncodingToURLQLX", {url, I(0)}},
        {"EncodingToURLQLX", {url, I(1)}},
        {"EncodingToURLQLX", {url, I(3)}},
        {"DecodingFromURLQLX", {S("a+b%2Bc%41")}},
        {"DecodingFromURLQLX", {S("a+b%2Bc%41"), I(1)}},
        {"EncodingToQuotedPrintableQLX", {S("caf\xC3\xA9 = 100% \t\r\nnext line of text that runs past the line length")}},
        {"EncodingToQuotedPrintableQLX", {S("tab\tend \nmore"), I(72)}},
        {"DecodingFromQuotedPrintableQLX", {S("caf=C3=A9 =\r\nsoft=3D\r\n")}},
        {"HexstringQLX", {S("0123456789abcdef!"), I(2), I(8), S("["), S("]\n"), S(" "), S(".")}},
        {"EncodingToISO8859QLX", {S("caf\xC3\xA9 \xE2\x82\xAC")}},
        {"DecodingFromISO8859QLX", {S("caf\xE9", EncodingUnknown)}},
        {"EncodingToCP1252QLX", {S("\xE2\x82\xAC 5 \xE2\x80\x94")}},
        {"DecodingFromCP1252QLX", {S("\x80\x97\xE9", EncodingUnknown)}},
        {"EncodingToHexQLX", {S("\x00\x7F\xFF", EncodingUnknown)}},
        {"DecodingFromHexQLX", {S("48656C6C6F")}},
        {"ReplaceNonPrintableCharactersQLX", {S("a\x01\x7F\xC3\xA9")}},
        {"ReplaceNonPrintableCharactersQLX", {S("a\x01\x7F\xC3\xA9"), I(42)}},
        {"IsASCIIStringQLX", {S("plain text")}},
        {"IsASCIIStringQLX", {S("tab\there"), I(1)}},
        {"RemoveHTMLTagsQLX", {S("<p>one <b>two</b></p>")}},
        {"RemoveHTMLTagsWithQLX", {S("<p>one <b>two</b></p>"), S("*")}},
        {"ConcatBinaryStringsQLX", {S("a"), S("b"), S("c"), S("d"), S("e"), S("f")}},
        {"ConcatBinaryStringsQLX", {S("a"), S("b"), Nil(), S("d"), S("e")}},
        {"ConcatBinaryStringsQLX", {S("a"), S("b"), S("c"), S("d")}},
        {"ConcatBinaryStringsQLX", {S("a"), S("\x00", EncodingUnknown), S("c")}},
        {"ConcatBinaryStringsQLX", {S("ab"), S("cd")}},
    };
}

// What a call gave: a string result as its bytes and tag, or an integer or boolean.
struct Outcome {
    bool ok = false;
    // Cleared only for a string result that is not null, so it stays true for integers and
    // booleans too.
    bool isNil = true;
    std::string bytes;
    uint32_t encoding = 0;
    int32_t scalar = 0;
    std::string argument;  // ClearStringContentQLX: the argument after the call

    bool operator==(const Outcome &o) const {
        return ok == o.ok && isNil == o.isNil && bytes == o.bytes && encoding == o.encoding && scalar == o.scalar &&
               argument == o.argument;
    }
};

// Makes the arguments, calls by name, copies what came back into an Outcome and releases the
// strings, so that the Outcome refers to no host string and the live count can be compared before
// and after the threads.
Outcome CallOnce(const CallSpec &call) {
    std::vector<devhost::Value> args;
    for (const ArgSpec &a : call.args) {
        switch (a.type) {
            case devhost::Type::String:
                args.push_back(devhost::Str(
                    a.bytes ? devhost::NewString(std::string(a.bytes, a.length), a.encoding) : nullptr));
                break;
            case devhost::Type::Integer: args.push_back(devhost::Int(a.integer)); break;
            case devhost::Type::Boolean: args.push_back(devhost::Bool(a.integer != 0)); break;
            case devhost::Type::None: break;
        }
    }
    Outcome out;
    devhost::Value result;
    out.ok = devhost::Call(call.name, args, &result, nullptr);
    if (out.ok && result.type == devhost::Type::String && result.s != nullptr) {
        out.isNil = false;
        // The bytes and the tag must be copied out before the release below.
        out.bytes = devhost::Bytes(result.s);
        out.encoding = HostStringEncoding(result.s);
        devhost::Release(result.s);
    } else if (out.ok) {
        out.scalar = result.type == devhost::Type::Boolean ? result.b : result.i;
    }
    // Read after the call but before the arguments are released, so that a change made in place is
    // compared as well, for every case whose first argument is a string.
    if (!args.empty() && args[0].type == devhost::Type::String) out.argument = devhost::Bytes(args[0].s);
    for (const devhost::Value &v : args) {
        if (v.type == devhost::Type::String) devhost::Release(v.s);
    }
    return out;
}

// Random bytes differ from call to call, so these cases are held only to success, a result that is
// not nil and the right length.
bool IsRandom(const CallSpec &call) { return std::string(call.name) == "RandomBytesStringQLX"; }

class Threads : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so both tests use the same loaded plug-in.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(devhost::LoadPlugin(RBSTRINGS_PLUGIN, &error)) << error;
    }
};

TEST_F(Threads, CallsCoverEveryDeclaration) {
    const std::vector<CallSpec> calls = Calls();
    for (const devhost::Declaration &d : devhost::Registrations()) {
        bool covered = false;
        // Compared by address, so d must stay a reference. A case covers just the overload that
        // its argument count picks: a call with two arguments does not cover the form with one.
        for (const CallSpec &c : calls) covered = covered || devhost::FindOverload(c.name, c.args.size(), nullptr) == &d;
        EXPECT_TRUE(covered) << d.text;
    }
}

TEST_F(Threads, EveryFunctionGivesFromManyThreadsWhatItGivesAlone) {
    const std::vector<CallSpec> calls = Calls();
    std::vector<Outcome> alone;
    for (const CallSpec &c : calls) {
        alone.push_back(CallOnce(c));
        // Stops here, since a call that fails alone would equal the same failure in a thread and
        // pass unnoticed.
        ASSERT_TRUE(alone.back().ok) << c.name;
    }
    // Taken after the lone calls, so that the comparison at the end concerns the threaded calls
    // alone.
    const size_t liveBefore = devhost::LiveStringCount();
    const size_t badBefore = devhost::BadReleaseCount();

    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    // Each thread counts the calls that differed from the lone call, by case.
    std::vector<std::vector<int>> wrong(kThreads, std::vector<int>(calls.size(), 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is shared by
        // reference without a lock: calls and alone are only read, and each thread writes only its
        // own row of wrong.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread walks the cases from its own start, so different functions
                // and different options overlap.
                for (size_t k = 0; k < calls.size(); ++k) {
                    // The offset is fixed within a round, so each round still visits every case
                    // once. With 43 cases, thread 5 in round 39 starts at (0 + 35 + 39) % 43 = 31.
                    size_t c = (k + static_cast<size_t>(t) * 7 + static_cast<size_t>(round)) % calls.size();
                    Outcome got = CallOnce(calls[c]);
                    bool same = IsRandom(calls[c]) ? got.ok && !got.isNil && got.bytes.size() == alone[c].bytes.size()
                                                   : got == alone[c];
                    if (!same) ++wrong[t][c];
                }
            }
        });
    }
    // The counts may be read only after the joins, which also keep the captured locals alive until
    // the threads end.
    for (std::thread &th : threads) th.join();

    for (size_t c = 0; c < calls.size(); ++c) {
        int n = 0;
        for (int t = 0; t < kThreads; ++t) n += wrong[t][c];
        // One check a case, with n out of 240 calls, rather than a message for each call that
        // differed.
        EXPECT_EQ(n, 0) << calls[c].name << " with " << calls[c].args.size() << " arguments (case " << c << ")";
    }
    EXPECT_EQ(devhost::LiveStringCount(), liveBefore);
    EXPECT_EQ(devhost::BadReleaseCount(), badBefore);
}

// The binding slots start empty in the linked core, and every thread's first call fills
// them at once.
TEST(BindingSlots, FillFromManyThreadsAtOnce) {
    constexpr int kThreads = 6;
    // Only the first calls after a reset find the slots empty, so each round resets them to give
    // the threads another chance to collide.
    for (int round = 0; round < 20; ++round) {
        BindingReset();
        BindingSetResolver(devhost::Resolve);
        std::vector<std::string> got(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread writes only its own element of got, which is sized beforehand and never
            // grows while they run.
            threads.emplace_back([&got, t] {
                HostString s = devhost::NewString("<\xC3\xA9>", EncodingUTF8);
                // Calls the linked function directly, not by name through devhost::Call, so this
                // test needs no loaded plug-in.
                HostString r = EncodingToHTMLQLX(s);
                got[t] = r ? devhost::Bytes(r) : "(nil)";
                devhost::Release(r);
                devhost::Release(s);
            });
        }
        for (std::thread &th : threads) th.join();
        // '<' gives "&lt;", the two bytes C3 A9 are the one character U+00E9 and give "&eacute;",
        // and '>' gives "&gt;". A nil result shows as "(nil)".
        for (const std::string &g : got) EXPECT_EQ(g, "&lt;&eacute;&gt;");
    }
    BindingReset();
}

}  // namespace
