// The tour of `rbhost demo`: one row per example call, grouped by family, with at least
// one row for each of the 39 declarations. Arguments are written as on the command line
// (see rbhost --help) and read by the declared parameter types. A row whose function the
// loaded plug-in does not register is left out of the tour.
#pragma once

#include <cstddef>

namespace rbhost {

// CommandDemo treats a row as the words of a command line: the strings in args go through
// PrepareCall, where the declared parameter type decides how each one is read. So "12" becomes a
// number for an integer parameter and would stay text for a string parameter.
struct DemoRow {
    // A heading is printed when this text differs from that of the last row shown, so the rows of
    // one family must stand together or their heading appears twice.
    const char *family;
    const char *name;
    // Picks the overload as well as the number of strings read, and must equal the count written
    // in the row. ConcatBinaryStringsQLX with 3 calls the three-string form; the four slots left
    // over are null pointers, from which no std::string may be made.
    size_t argc;
    // Seven slots fit the longest calls here, the two of HexstringQLX; an eighth string would not
    // compile. A hex escape swallows the hex digits that follow it, so such text needs a split
    // literal: "\xAC" "5" is a byte and then the digit 5, where "\xAC5" would be one escape.
    const char *args[7];
};

// The rows share these five pointers, which keeps the spelling of a heading the same from row to
// row.
constexpr const char *kBytes = "Byte strings";
constexpr const char *kCharsets = "Character sets";
constexpr const char *kHtml = "HTML text";
constexpr const char *kTransfer = "Transfer encodings";
constexpr const char *kHex = "Hexadecimal text";

// clang-format off
constexpr DemoRow kDemoRows[] = {
    {kBytes, "StrCompBytesQLX", 2, {"hex:E9", "\xC3\xA9"}},
    {kBytes, "StrCompBytesQLX", 2, {"abc", "abd"}},
    {kBytes, "StrCompCharactersQLX", 2, {"utf16:\xC3\xA9", "\xC3\xA9"}},
    {kBytes, "CountOccurancesQLX", 2, {"aaaa", "aa"}},
    {kBytes, "StringANDQLX", 2, {"abc", "binary:hex:DF"}},
    {kBytes, "StringORQLX", 2, {"ABC", "binary:hex:20"}},
    {kBytes, "StringXORQLX", 2, {"abc", "key"}},
    {kBytes, "ConcatBinaryStringsQLX", 2, {"ab", "cd"}},
    {kBytes, "ConcatBinaryStringsQLX", 3, {"ab", "nil", "cd"}},
    {kBytes, "ConcatBinaryStringsQLX", 4, {"a", "b", "c", "d"}},
    {kBytes, "ConcatBinaryStringsQLX", 5, {"a", "b", "c", "d", "e"}},
    {kBytes, "ConcatBinaryStringsQLX", 6, {"a", "b", "c", "d", "e", "binary:hex:00FF"}},
    {kBytes, "ClearStringContentQLX", 1, {"secret"}},
    {kBytes, "RandomBytesStringQLX", 2, {"12", "true"}},
    {kBytes, "RandomBytesStringQLX", 1, {"6"}},
    {kBytes, "IsASCIIStringQLX", 1, {"plain text"}},
    {kBytes, "IsASCIIStringQLX", 1, {"caf\xC3\xA9"}},
    {kBytes, "IsASCIIStringQLX", 2, {"tab\there", "1"}},
    {kBytes, "IsASCIIStringQLX", 2, {"caf\xC3\xA9", "2"}},
    {kBytes, "ReplaceNonPrintableCharactersQLX", 1, {"tab\there caf\xC3\xA9"}},
    {kBytes, "ReplaceNonPrintableCharactersQLX", 2, {"tab\there caf\xC3\xA9", "95"}},

    {kCharsets, "DetectUnicodeMarkersQLX", 1, {"hex:EFBBBF41"}},
    {kCharsets, "DetectUnicodeMarkersQLX", 1, {"binary:hex:FFFE4100"}},
    {kCharsets, "GetUnicodeMarkersQLX", 1, {"1"}},
    {kCharsets, "GetUnicodeMarkersQLX", 1, {"3"}},
    {kCharsets, "UnicodeStringQLX", 1, {"caf\xC3\xA9"}},
    {kCharsets, "NativeStringQLX", 1, {"utf16:caf\xC3\xA9"}},
    {kCharsets, "NativeStringQLX", 1, {"macroman:caf\xC3\xA9"}},
    {kCharsets, "EncodingToISO8859QLX", 1, {"caf\xC3\xA9"}},
    {kCharsets, "DecodingFromISO8859QLX", 1, {"binary:hex:636166E9"}},
    {kCharsets, "EncodingToCP1252QLX", 1, {"\xE2\x82\xAC" "5 \xE2\x80\x9Cquoted\xE2\x80\x9D"}},
    {kCharsets, "DecodingFromCP1252QLX", 1, {"binary:hex:80352093717594656494"}},

    {kHtml, "StringIsHTMLreadyQLX", 1, {"plain text"}},
    {kHtml, "StringIsHTMLreadyQLX", 1, {"a < b & caf\xC3\xA9"}},
    {kHtml, "EncodingToHTMLQLX", 1, {"<caf\xC3\xA9 & 'th\xC3\xA9'> \xE2\x82\xAC"}},
    {kHtml, "DecodingFromHTMLQLX", 1, {"&lt;caf&eacute;&gt; &#8364; &#x263A; &amp;c"}},
    {kHtml, "RemoveHTMLTagsQLX", 1, {"<p>Hello, <b>world</b>!</p>"}},
    {kHtml, "RemoveHTMLTagsWithQLX", 2, {"<b>bold</b> text", "*"}},

    {kTransfer, "EncodingToURLQLX", 1, {"a b+c/caf\xC3\xA9?"}},
    {kTransfer, "EncodingToURLQLX", 2, {"a b+c", "1"}},
    {kTransfer, "DecodingFromURLQLX", 1, {"a%20b+c%C3%A9"}},
    {kTransfer, "DecodingFromURLQLX", 2, {"a%20b+c", "1"}},
    {kTransfer, "EncodingToQuotedPrintableQLX", 1, {"Gr\xC3\xBC\xC3\x9F" "e = greetings"}},
    {kTransfer, "EncodingToQuotedPrintableQLX", 2, {"a line broken every twenty characters", "20"}},
    {kTransfer, "EncodingToQuotedPrintableQLX", 1, {"short again"}},
    {kTransfer, "DecodingFromQuotedPrintableQLX", 1, {"Gr=C3=BC=C3=9Fe =3D soft=\r\nbreak"}},

    {kHex, "EncodingToHexQLX", 1, {"A\xC3\xA9"}},
    {kHex, "DecodingFromHexQLX", 1, {"41C3A9"}},
    {kHex, "HexstringQLX", 7, {"ABC", "2", "2", "nil", "\n", " ", "nil"}},
    {kHex, "HexstringQLX", 7, {"AB", "2", "8", "[", "]", ", ", "."}},
};
// clang-format on

constexpr size_t kDemoRowCount = sizeof kDemoRows / sizeof kDemoRows[0];
// Adding or removing a row means changing this number too, or the build stops here.
static_assert(kDemoRowCount == 50, "the rows above");

}  // namespace rbhost
