// Every registered function, over a few inputs each, with each failure the plug-in can
// meet: the n-th C heap allocation refused, the n-th Memory Manager request refused, the
// host's build or conversion giving nil. Under any failure the result is the normal
// result or the failure value (nil, 0, false), never something partial; afterwards no
// host string but the arguments is alive, nothing was released twice, and the plug-in
// holds no block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

namespace {

using devhost::Type;

// An argument written as text: "t:..." UTF-8 text, "u:..." that text as UTF-16, "h:..."
// hex bytes tagged Unknown, "n" nil, "i:N" an integer, "b:0"/"b:1" a boolean.
using Row = std::vector<std::string>;

// Inputs that reach a function's deeper paths, beyond the generic ones.
const std::map<std::string, std::vector<Row>> kExtraRows = {
    {"StrCompCharactersQLX/2", {{"u:\xC3\xA9", "t:\xC3\xA9"}, {"n", "t:abc"}}},
    {"CountOccurancesQLX/2", {{"t:abababab", "t:ab"}}},
    {"EncodingToQuotedPrintableQLX/2", {{"h:" + std::string(1200, 'F'), "i:2"}, {"h:0D0A0D20090A3D", "i:72"}}},
    {"DecodingFromQuotedPrintableQLX/1", {{"t:a=3D=\r\nb= \r\n=4"}}},
    {"GetUnicodeMarkersQLX/1", {{"i:4"}, {"i:5"}, {"i:6"}}},
    {"EncodingToISO8859QLX/1", {{"t:\xE2\x82\xAC"}, {"t:a\xC3\xBF"}}},
    {"EncodingToCP1252QLX/1", {{"t:\xE2\x82\xAC\xC5\x93"}, {"t:\xC2\x81\xF0\x9F\x98\x80"}}},
    {"DecodingFromCP1252QLX/1", {{"h:80819D9F" + std::string(2100, '9')}}},
    {"EncodingToHTMLQLX/1", {{"u:" + std::string(3000, '"')}}},
    {"DecodingFromHTMLQLX/1", {{"t:&eacute;&#128512;&#xE9;&thetasym;&amp &lt"}, {"t:&#55357;&#56832;x&#0;"}}},
    {"RemoveHTMLTagsWithQLX/2", {{"t:<" + std::string(5000, 'x') + ">e", "t:NL"}, {"u:a<b>c>d", "u:\xC2\xB7"}}},
    {"StringANDQLX/2", {{"t:abcdefg", "t:ab"}}},
    {"HexstringQLX/7", {{"t:ABC", "i:3", "i:2", "t:[", "t:]\n", "t:, ", "t:xy"}, {"h:00FF80", "i:2", "i:4", "n", "n", "h:00", "n"}}},
    {"DecodingFromHexQLX/1", {{"t:41a2Fz0"}}},
    {"ReplaceNonPrintableCharactersQLX/2", {{"h:41098042", "i:321"}}},
    {"RandomBytesStringQLX/2", {{"i:300", "b:1"}, {"i:300", "b:0"}}},
    {"ConcatBinaryStringsQLX/6", {{"t:ab", "n", "h:00", "t:", "u:x", "t:cd"}}},
};

// The 11-byte pattern repeated 700 times gives 7700 bytes but 5600 characters, so byte and
// character counts differ, and plain letters, mark-up and two- and three-byte characters recur
// throughout.
std::string LongText() {
    std::string s;
    for (int i = 0; i < 700; ++i) s += "a\xC3\xA9<b>&\xE2\x82\xAC ";
    return s;
}

// The generic inputs: the k-th row takes the k-th value of each list.
const std::vector<std::string> kStrings = {
    "n", "t:", "t:a", "t:a<b> & c=d%41+ \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x01\x7F", "h:00FF80413D0D0A",
    "u:x\xC3\xA9y", "t:" + LongText()};
// Seven values, as many as kStrings has, so the seven generic rows use each value once at any one
// integer parameter.
const std::vector<std::string> kIntegers = {"i:0", "i:1", "i:2", "i:3", "i:-1", "i:7", "i:46"};

// A copy of the declaration: the host's registrations may be rebuilt between tests.
struct Target {
    std::string key;  // Name/argc
    devhost::Declaration declaration;
};

// GoogleTest finds this by argument lookup and prints the key in its messages, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const Target &t, std::ostream *os) { *os << t.key; }

// Evaluated when the parameterized tests are registered, before any SetUp has run, so the plug-in
// has to be loaded here for the registrations to exist.
std::vector<Target> Targets() {
    rbtest::EnsureLoaded();
    std::vector<Target> targets;
    for (const auto &d : devhost::Registrations()) {
        // The parameter count keeps overloads of one name apart, and the key must match the
        // spelling used in kExtraRows, or those rows are silently not used.
        targets.push_back({d.name + "/" + std::to_string(d.params.size()), d});
    }
    return targets;
}

// Builds seven generic rows and appends the extra ones for the key. A function without parameters
// gets seven empty rows.
std::vector<Row> RowsFor(const Target &t) {
    std::vector<Row> rows;
    for (size_t k = 0; k < kStrings.size(); ++k) {
        Row row;
        // The index moves on by one per parameter, so neighbouring parameters differ within a row:
        // for a string and an integer, row 6 takes the long text and, wrapping round, "i:0".
        size_t j = k;
        for (const auto &p : t.declaration.params) {
            if (p.type == Type::String) row.push_back(kStrings[j % kStrings.size()]);
            if (p.type == Type::Integer) row.push_back(kIntegers[j % kIntegers.size()]);
            if (p.type == Type::Boolean) row.push_back(j % 2 ? "b:1" : "b:0");
            ++j;
        }
        rows.push_back(row);
    }
    auto extra = kExtraRows.find(t.key);
    if (extra != kExtraRows.end()) rows.insert(rows.end(), extra->second.begin(), extra->second.end());
    return rows;
}

// Two digits make one byte and an odd last digit is dropped: "00FF80" gives the bytes 0, 255 and
// 128. A pair that starts with no hex digit makes std::stoi throw.
std::string FromHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Both "n" and "t:" leave an empty body; the first letter alone tells nil from an empty string.
// The caller owns the string made and must release it.
devhost::Value Make(const std::string &text) {
    std::string body = text.size() > 2 ? text.substr(2) : "";
    switch (text[0]) {
        case 'n': return devhost::Str(nullptr);
        case 't': return devhost::Str(devhost::NewText(body, EncodingUTF8));
        case 'u': return devhost::Str(devhost::NewText(body, EncodingUTF16));
        case 'h': return devhost::Str(devhost::NewString(FromHex(body), EncodingUnknown));
        case 'i': return devhost::Int(std::stoi(body));
        default: return devhost::Bool(body == "1");
    }
}

// What a call gave, copied out so that it outlives the result string. Equality leaves out the
// type, as the outcomes compared come from the same declaration. For a non-string result isNil
// stays true.
struct Outcome {
    Type type = Type::None;
    bool isNil = true;
    std::string bytes;
    uint32_t encoding = 0;
    int32_t integer = 0;
    bool boolean = false;
    bool operator==(const Outcome &o) const {
        return isNil == o.isNil && bytes == o.bytes && encoding == o.encoding && integer == o.integer &&
               boolean == o.boolean;
    }
    // An empty string that is not nil does not count as failure, so an empty result where text was
    // normal is reported as partial.
    bool IsFailureValue() const { return isNil && integer == 0 && !boolean; }
};

std::string Describe(const Outcome &o) {
    if (o.type == Type::String) return o.isNil ? "nil" : "\"" + rbtest::Hex(o.bytes) + "\"";
    if (o.type == Type::Integer) return std::to_string(o.integer);
    if (o.type == Type::Boolean) return o.boolean ? "true" : "false";
    return "(none)";
}

// Calls once with fresh arguments and checks ownership afterwards.
Outcome CallOnce(const Target &t, const Row &row) {
    std::vector<devhost::Value> args;
    for (const auto &text : row) args.push_back(Make(text));
    // Counted after the arguments are made, so they belong to the baseline and the only growth
    // allowed below is one string, the result.
    size_t before = devhost::LiveStringCount();
    size_t badBefore = devhost::BadReleaseCount();
    devhost::Value result;
    std::string error;
    bool called = devhost::Call(t.declaration.name, args, &result, &error);
    // A non-fatal check, as are those below, so the releases at the end are still reached when one
    // does not hold.
    EXPECT_TRUE(called) << error;
    Outcome o;
    o.type = t.declaration.result;
    if (result.type == Type::String && result.s != nullptr) {
        o.isNil = false;
        o.bytes = devhost::Bytes(result.s);
        o.encoding = HostStringEncoding(result.s);
    }
    o.integer = result.type == Type::Integer ? result.i : 0;
    o.boolean = result.type == Type::Boolean && result.b;
    EXPECT_EQ(devhost::LiveStringCount(), before + (o.isNil ? 0 : 1)) << "strings left alive";
    EXPECT_EQ(devhost::BadReleaseCount(), badBefore) << "a string released that was not alive";
    // Compared with zero and not with an earlier count: a block kept from one call to the next
    // would fail here too.
    EXPECT_EQ(rbtest::Probe().heapLiveBlocks(), 0) << "heap block left";
    EXPECT_EQ(rbtest::Probe().memLiveBlocks(), 0) << "Memory Manager block left";
    // Released only after its bytes were copied and the live strings counted; an earlier release
    // would upset the count, which expects the result to be alive.
    if (!o.isNil) devhost::Release(result.s);
    for (auto &a : args) {
        if (a.type == Type::String && a.s != nullptr) devhost::Release(a.s);
    }
    return o;
}

// Functions whose result is different on every call.
bool Random(const Target &t) { return t.declaration.name == "RandomBytesStringQLX"; }

void ExpectNormalOrFailure(const Target &t, const Outcome &normal, const Outcome &got, const std::string &how) {
    // Random bytes can't be compared by content, so only their number and whether the result is
    // nil must match.
    bool same = Random(t) ? got.bytes.size() == normal.bytes.size() && got.isNil == normal.isNil : got == normal;
    EXPECT_TRUE(same || got.IsFailureValue())
        << how << ": got " << Describe(got) << ", normally " << Describe(normal);
}

class FailureSweep : public ::testing::TestWithParam<Target> {};

TEST_P(FailureSweep, EveryFailurePointGivesTheResultOrTheFailureValue) {
    const Target &t = GetParam();
    const rbtest::RestoreLineLength restore;
    const RBStringsProbeHooks &probe = rbtest::Probe();
    for (const Row &row : RowsFor(t)) {
        std::string args;
        for (const auto &text : row) args += (args.empty() ? "" : ", ") + text.substr(0, 24);
        SCOPED_TRACE(t.key + "(" + args + ")");
        // The reference for this row, taken while no failure is set.
        Outcome normal = CallOnce(t, row);

        struct Point {
            const char *what;
            void (*failAt)(int32_t);
            int32_t (*requests)(void);
        };
        const Point points[] = {{"heap allocation", probe.heapFailAt, probe.heapRequests},
                                {"Memory Manager request", probe.memFailAt, probe.memRequests}};
        for (const Point &point : points) {
            // No upper bound is needed: a call that makes three requests is checked with n = 1, 2
            // and 3, and at n = 4 the refusal is never reached, which ends the loop.
            for (int32_t n = 1;; ++n) {
                int32_t start = point.requests();
                point.failAt(n);
                Outcome got = CallOnce(t, row);
                // The counter keeps running across calls, so the difference is what counts. A
                // refused request has to be counted as well, or a call that gives up at its first
                // one would end the loop at n = 1.
                bool reached = point.requests() - start >= n;
                // Disarmed before leaving the loop; a refusal not yet reached would otherwise
                // strike in a later call.
                point.failAt(0);
                if (!reached) break;
                ExpectNormalOrFailure(t, normal, got, std::string(point.what) + " " + std::to_string(n) + " refused");
            }
        }

        // Unlike the counted refusals, this switch stays on for the whole call, and it is turned
        // off before conversions are tried so that the two failures are not mixed.
        devhost::SetBuildFails(true);
        ExpectNormalOrFailure(t, normal, CallOnce(t, row), "build gives nil");
        devhost::SetBuildFails(false);
        devhost::SetConvertFails(true);
        ExpectNormalOrFailure(t, normal, CallOnce(t, row), "conversion gives nil");
        devhost::SetConvertFails(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Registered, FailureSweep, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<Target> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "StringANDQLX/2" becomes "StringANDQLX_2".
                             std::string name = info.param.key;
                             for (char &c : name) c = c == '/' ? '_' : c;
                             return name;
                         });

}  // namespace
