// Every registered function given nil and empty strings (and lengths or kinds that ask
// for nothing): each gives its failure value, nil, 0 or false, and the ownership checks
// of the harness hold on these shortest paths too.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "devhost/devhost.h"
#include "tests/harness.h"

namespace {

using namespace rbtest::calls;

// One call of the table. The name and the number of arguments together pick the declaration, so a
// function with optional arguments needs a row for each form.
struct Row {
    const char *name;
    std::vector<Arg> args;
    bool callsNothing = false;  // not even a look-up: the nil is seen before the host is asked
};

// A live string of no bytes, as opposed to Nil, which passes no string at all. The tag is a
// parameter so that a row can give an empty UTF-16 string as well.
Arg Empty(uint32_t encoding = EncodingUTF8) { return Bytes("", encoding); }

// Read by both tests below: one makes the calls, the other finds out which declarations they
// reach. ConcatBinaryStringsQLX is there with two to six arguments because the count selects the
// overload. A newly registered declaration needs a row here, or its name in kNotInTheTable, or
// EveryDeclarationHasARow fails.
std::vector<Row> Rows() {
    return {
        {"RandomBytesStringQLX", {Int(0)}},
        {"RandomBytesStringQLX", {Int(-5), Bool(true)}},
        {"RandomBytesStringQLX", {Int(INT32_MIN), Bool(false)}},
        {"StrCompBytesQLX", {Nil(), Nil()}},
        {"StrCompBytesQLX", {Nil(), Empty()}},
        {"StrCompCharactersQLX", {Nil(), Nil()}},
        {"StrCompCharactersQLX", {Empty(EncodingUTF16), Nil()}},
        {"CountOccurancesQLX", {Nil(), Text("a")}},
        {"CountOccurancesQLX", {Text("abc"), Nil()}},
        {"CountOccurancesQLX", {Text("abc"), Empty()}},
        {"CountOccurancesQLX", {Empty(), Bytes(std::string(1, '\0'))}},
        {"ClearStringContentQLX", {Nil()}},
        {"DetectUnicodeMarkersQLX", {Nil()}},
        {"DetectUnicodeMarkersQLX", {Empty()}},
        {"GetUnicodeMarkersQLX", {Int(0)}},
        {"StringANDQLX", {Nil(), Text("a")}},
        {"StringORQLX", {Text("a"), Nil()}},
        {"StringXORQLX", {Empty(), Text("a")}},
        {"StringXORQLX", {Text("abc"), Empty()}},
        {"EncodingToHTMLQLX", {Nil()}, true},
        {"EncodingToHTMLQLX", {Empty()}},
        {"DecodingFromHTMLQLX", {Nil()}, true},
        {"DecodingFromHTMLQLX", {Empty()}},
        {"DecodingFromHTMLQLX", {Empty(EncodingUTF16)}},
        {"EncodingToURLQLX", {Nil()}},
        {"EncodingToURLQLX", {Empty()}},
        {"EncodingToURLQLX", {Nil(), Int(1)}},
        {"EncodingToURLQLX", {Empty(), Int(1)}},
        {"DecodingFromURLQLX", {Nil()}},
        {"DecodingFromURLQLX", {Empty()}},
        {"DecodingFromURLQLX", {Nil(), Int(1)}},
        {"DecodingFromURLQLX", {Empty(), Int(1)}},
        {"EncodingToQuotedPrintableQLX", {Nil()}},
        {"EncodingToQuotedPrintableQLX", {Empty()}},
        {"EncodingToQuotedPrintableQLX", {Nil(), Int(50)}},
        {"EncodingToQuotedPrintableQLX", {Empty(), Int(0)}},
        {"DecodingFromQuotedPrintableQLX", {Nil()}},
        {"DecodingFromQuotedPrintableQLX", {Empty()}},
        {"HexstringQLX", {Nil(), Int(2), Int(2), Nil(), Nil(), Nil(), Nil()}},
        {"HexstringQLX", {Empty(), Int(2), Int(2), Nil(), Nil(), Nil(), Nil()}},
        {"EncodingToISO8859QLX", {Nil()}},
        {"EncodingToISO8859QLX", {Empty()}},
        {"DecodingFromISO8859QLX", {Nil()}},
        {"DecodingFromISO8859QLX", {Empty()}},
        {"DecodingFromISO8859QLX", {Empty(EncodingUTF16)}},
        {"EncodingToCP1252QLX", {Nil()}},
        {"EncodingToCP1252QLX", {Empty()}},
        {"DecodingFromCP1252QLX", {Nil()}},
        {"DecodingFromCP1252QLX", {Empty()}},
        {"DecodingFromCP1252QLX", {Empty(EncodingUTF16)}},
        {"EncodingToHexQLX", {Nil()}},
        {"EncodingToHexQLX", {Empty()}},
        {"DecodingFromHexQLX", {Nil()}},
        {"DecodingFromHexQLX", {Empty()}},
        {"ReplaceNonPrintableCharactersQLX", {Nil()}},
        {"ReplaceNonPrintableCharactersQLX", {Empty(), Int(32)}},
        {"IsASCIIStringQLX", {Nil()}},
        {"IsASCIIStringQLX", {Empty()}},
        {"IsASCIIStringQLX", {Nil(), Int(-1)}},
        {"IsASCIIStringQLX", {Nil(), Int(0)}},
        {"IsASCIIStringQLX", {Empty(), Int(1)}},
        {"IsASCIIStringQLX", {Empty(), Int(2)}},
        {"IsASCIIStringQLX", {Empty(), Int(3)}},
        {"RemoveHTMLTagsQLX", {Nil()}, true},
        {"RemoveHTMLTagsQLX", {Empty()}},
        {"RemoveHTMLTagsWithQLX", {Nil(), Text("*")}, true},
        {"RemoveHTMLTagsWithQLX", {Empty(), Text("*")}},
        {"ConcatBinaryStringsQLX", {Nil(), Nil()}},
        {"ConcatBinaryStringsQLX", {Empty(), Empty()}},
        {"ConcatBinaryStringsQLX", {Nil(), Empty(), Nil()}},
        {"ConcatBinaryStringsQLX", {Empty(), Nil(), Empty(), Nil()}},
        {"ConcatBinaryStringsQLX", {Nil(), Nil(), Nil(), Nil(), Nil()}},
        {"ConcatBinaryStringsQLX", {Empty(), Empty(), Empty(), Empty(), Empty(), Empty()}},
    };
}

// The conversions, which hand a nil on to the host, and the HTML readiness test, for
// which nothing is HTML-ready text, have their own tests.
const std::set<std::string> kNotInTheTable = {"UnicodeStringQLX", "NativeStringQLX", "StringIsHTMLreadyQLX"};

}  // namespace

TEST(NilAndEmpty, GiveTheFailureValue) {
    // Some quoted-printable rows pass a line length, which outlives the call; the destructor puts
    // 72 back at the end of the test.
    const rbtest::RestoreLineLength restore;
    for (const Row &row : Rows()) {
        // The trace names the failing row, with strings in hex: the row with Empty() and one zero
        // byte reads CountOccurancesQLX("", "00"). Encodings are not shown, so rows that differ
        // just in the tag read alike.
        std::string trace = std::string(row.name) + "(";
        for (size_t i = 0; i < row.args.size(); ++i) {
            const Arg &a = row.args[i];
            trace += i ? ", " : "";
            trace += a.type == devhost::Type::Integer   ? std::to_string(a.integer)
                     : a.type == devhost::Type::Boolean ? (a.boolean ? "true" : "false")
                     : a.isNil                          ? "nil"
                                                        : "\"" + rbtest::Hex(a.bytes) + "\"";
        }
        SCOPED_TRACE(trace + ")");
        // Cleared for each row, as the journal would otherwise still hold the calls of the rows
        // before it.
        devhost::ClearJournal();
        rbtest::Result r = rbtest::Call(row.name, row.args);
        // The three checks fit any return type, because a Result starts as nil, 0 and false and
        // TakeResult fills in the field of the returned type alone. An empty string that is not
        // nil fails here. A call that could not be made passes them, but CheckedCall has reported
        // it by then.
        EXPECT_TRUE(r.isNil);
        EXPECT_EQ(r.integer, 0);
        EXPECT_FALSE(r.boolean);
        if (row.callsNothing) {
            EXPECT_TRUE(devhost::Journal().empty());
        }
    }
}

// Every registered declaration has a row, but the ones tested elsewhere.
TEST(NilAndEmpty, EveryDeclarationHasARow) {
    // Loading the plug-in is what registers the declarations, and this test may run alone or
    // first.
    rbtest::EnsureLoaded();
    std::set<std::string> covered;
    for (const Row &row : Rows()) {
        std::string error;
        const devhost::Declaration *d = devhost::FindOverload(row.name, row.args.size(), &error);
        // Fatal, since d is dereferenced next.
        ASSERT_NE(d, nullptr) << error;
        // Kept by the declaration's text and not by its name: the one-argument and two-argument
        // forms of EncodingToURLQLX share a name, and a row for one must not stand in for the
        // other.
        covered.insert(d->text);
    }
    for (const devhost::Declaration &d : devhost::Registrations()) {
        if (kNotInTheTable.count(d.name) == 0) {
            // A set holds a text at most once, so the count is 1 however many rows reach the
            // declaration, and 0 if none does.
            EXPECT_EQ(covered.count(d.text), 1u) << d.text;
        }
    }
}
