// Examples of every function as rbhost commands and what they print, shown by
// `rbhost describe` and in the README's reference, and each run by a test, so that an
// example that stops being true fails the build rather than misleading a reader.
#pragma once

#include <cstddef>

namespace rbhost {

struct ExampleDoc {
    const char *name;     // the function
    const char *command;  // a shell command line, of one line, that runs rbhost
    const char *output;   // exactly what it writes to standard output
};

// clang-format off
// A command may feed rbhost through a pipe, but is one line. Byte-order-dependent output (UTF-16 bytes, the other-order marks) is avoided, so the
// examples hold on every processor: UTF-16 results are shown with --text.
constexpr ExampleDoc kExamples[] = {
    {"RandomBytesStringQLX", "rbhost call RandomBytesStringQLX 16 true | wc -c", "16\n"},
    {"StrCompBytesQLX", "rbhost call StrCompBytesQLX abc abd", "-1\n"},
    {"StrCompBytesQLX", "rbhost call StrCompBytesQLX abc hex:61626300", "0\n"},
    {"StrCompCharactersQLX", "rbhost call StrCompCharactersQLX utf16:café café", "0\n"},
    {"CountOccurancesQLX", "rbhost call CountOccurancesQLX aaaa aa", "2\n"},
    {"ClearStringContentQLX", "rbhost --show call ClearStringContentQLX abc",
     "no result; s after the call:\nUTF8, 3 bytes\n00 00 00\n"},
    {"DetectUnicodeMarkersQLX", "rbhost call DetectUnicodeMarkersQLX hex:FEFF0041", "3\n"},
    {"DetectUnicodeMarkersQLX", "rbhost call DetectUnicodeMarkersQLX hex:FFFE00004100", "7\n"},
    {"GetUnicodeMarkersQLX", "rbhost --show call GetUnicodeMarkersQLX 1", "UTF8, 3 bytes\nEF BB BF\n"},
    {"StringIsHTMLreadyQLX", "rbhost call StringIsHTMLreadyQLX 'Fish and chips'", "true\n"},
    {"StringIsHTMLreadyQLX", "rbhost call StringIsHTMLreadyQLX 'Fish & chips'", "false\n"},
    {"StringANDQLX", "rbhost call StringANDQLX abc hex:DF", "ABC"},
    {"StringORQLX", "rbhost call StringORQLX ABC hex:20", "abc"},
    {"StringXORQLX", "rbhost --show call StringXORQLX abc key", "Unknown, 3 bytes\n0A 07 1A\n"},
    {"StringXORQLX", "rbhost call StringXORQLX hex:0A071A key", "abc"},
    {"UnicodeStringQLX", "rbhost --text call UnicodeStringQLX latin1:café", "\"café\"  [UTF16]\n"},
    {"NativeStringQLX", "rbhost call NativeStringQLX latin1:hex:636166E9", "café"},
    {"EncodingToHTMLQLX", "rbhost call EncodingToHTMLQLX '<a href=\"x\">café</a>'",
     "&lt;a href=&quot;x&quot;&gt;caf&eacute;&lt;/a&gt;"},
    {"DecodingFromHTMLQLX", "rbhost call DecodingFromHTMLQLX 'caf&eacute; &#8364;5 &amp;c'", "café €5 &c"},
    {"EncodingToURLQLX", "rbhost call EncodingToURLQLX 'a b+c/é'", "a%20b+c%2F%C3%A9"},
    {"EncodingToURLQLX", "rbhost call EncodingToURLQLX 'a b+c/é' 1", "a+b%2Bc%2F%C3%A9"},
    {"DecodingFromURLQLX", "rbhost call DecodingFromURLQLX 'a%20b+c%2F%C3%A9'", "a b+c/é"},
    {"DecodingFromURLQLX", "rbhost call DecodingFromURLQLX 'a+b%2Bc' 1", "a b+c"},
    {"EncodingToQuotedPrintableQLX", "rbhost --text call EncodingToQuotedPrintableQLX 'café = 1'",
     "\"caf=C3=A9 =3D 1=\\r\\n\"  [ASCII]\n"},
    {"EncodingToQuotedPrintableQLX", "rbhost --text call EncodingToQuotedPrintableQLX 'one two three four' 8",
     "\"one tw=\\r\\no thre=\\r\\ne four=\\r\\n\"  [ASCII]\n"},
    {"DecodingFromQuotedPrintableQLX", "printf 'caf=C3=A9 =3D=\\r\\n 1' | rbhost call DecodingFromQuotedPrintableQLX -",
     "café = 1"},
    {"HexstringQLX", "rbhost call HexstringQLX 'Hello, world' 2 8 nil hex:0A ' ' .",
     "48 65 6C 6C 6F 2C 20 77\n6F 72 6C 64 .. .. .. ..\n"},
    {"HexstringQLX", "rbhost call HexstringQLX hex:0123456789 4 2 '> ' hex:0A ' ' _", "> 0123 4567\n> 89__ ____\n"},
    {"EncodingToISO8859QLX", "rbhost --show call EncodingToISO8859QLX 'café €'", "Unknown, 5 bytes\n63 61 66 E9 20\n"},
    {"DecodingFromISO8859QLX", "rbhost call DecodingFromISO8859QLX hex:636166E9", "café"},
    {"EncodingToCP1252QLX", "rbhost --show call EncodingToCP1252QLX 'café €'", "Unknown, 6 bytes\n63 61 66 E9 20 80\n"},
    {"DecodingFromCP1252QLX", "rbhost call DecodingFromCP1252QLX hex:80203939", "€ 99"},
    {"EncodingToHexQLX", "rbhost call EncodingToHexQLX 'Hi!'", "486921"},
    {"DecodingFromHexQLX", "rbhost call DecodingFromHexQLX 486921", "Hi!"},
    {"ReplaceNonPrintableCharactersQLX", "rbhost call ReplaceNonPrintableCharactersQLX hex:41094200FF", "A.B.."},
    {"ReplaceNonPrintableCharactersQLX", "rbhost call ReplaceNonPrintableCharactersQLX hex:41094200FF 95", "A_B__"},
    {"IsASCIIStringQLX", "rbhost call IsASCIIStringQLX café", "false\n"},
    {"IsASCIIStringQLX", "rbhost call IsASCIIStringQLX hex:410942 1", "false\n"},
    {"RemoveHTMLTagsQLX", "rbhost call RemoveHTMLTagsQLX '<p>Fish <b>&amp;</b> chips</p>'", "Fish &amp; chips"},
    {"RemoveHTMLTagsWithQLX", "rbhost call RemoveHTMLTagsWithQLX 'a<br>b' '*'", "a**b"},
    {"ConcatBinaryStringsQLX", "rbhost call ConcatBinaryStringsQLX ab nil cd", "abcd"},
};
// clang-format on

constexpr size_t kExampleCount = sizeof kExamples / sizeof kExamples[0];
static_assert(kExampleCount == 41, "at least one example for each of the 31 functions");

}  // namespace rbhost
