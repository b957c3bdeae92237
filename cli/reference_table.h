// The function reference: what `rbhost describe` prints and what the README's reference
// section is generated from (`rbhost describe --markdown`), so the two cannot drift apart.
// One row per declaration, in registration order; one entry per function name for what
// its overloads share. Text is plain with `code` in backticks; describe drops the
// backticks.
#pragma once

#include <cstddef>
#include <string_view>

namespace rbhost {

// One parameter of one declaration. Both members point at string literals, so a row owns nothing
// and can be copied freely. Rows are filled by position, and because both members have the same
// type the compiler accepts swapped text without a word.
struct ParamDoc {
    // Spelled as in the declaration of the same row, letter case included, as with
    // `AsciiTextWithTags`. nullptr is reserved as the end mark, so a real parameter must have a
    // name. The type and the default value are not repeated here; they stand only in the
    // declaration.
    const char *name;
    // A phrase without a closing full stop. It may point at the function's notes, as in "see the
    // kinds below" and "see the modes below", so it reads correctly only when the parameters are
    // printed before the notes.
    const char *meaning;
};

// One registered declaration. A function with several overloads has a row for each, and what holds
// for all of them belongs in its FunctionDoc. The two are tied only by the function name, which
// here is the part of the declaration before the opening bracket.
struct OverloadDoc {
    // Spacing and defaults belong to the registered text: `StringANDQLX(a as string,b as string)`
    // has no space after its comma, and `replacevalue as integer=46` carries its default. Tidying
    // the text here alone would make it differ from the registration.
    const char *declaration;  // exactly as the plug-in registers it
    // Holds no line break, since a table row cannot span lines. Some purposes lean on the row
    // before them: "The same, in one of three modes" follows "Whether s is 7-bit ASCII", so moving
    // a row can change what its neighbour says.
    const char *purpose;      // one line, for the README's table
    // The bound is the longest list in the table, the seven parameters of HexstringQLX. That row
    // fills the array and leaves no nullptr entry, so a reader must stop after seven entries as
    // well as at a nullptr name. Shorter lists get their end mark from aggregate initialization,
    // which sets the unnamed rest to nullptr: with two parameters, params[2].name is the first
    // nullptr. An eighth parameter does not compile until the bound is raised.
    ParamDoc params[7];       // in declaration order; a nullptr name ends the list
};

// What is true of a function whichever overload is called. The four members have one type and are
// set by position, so a text put in the wrong place still compiles and simply appears under the
// wrong heading. Keep the order name, notes, failure, encoding.
struct FunctionDoc {
    // The bare name, without brackets or parameters. It must equal the start of the matching
    // declarations letter for letter, unusual spellings such as `CountOccurancesQLX` included,
    // because nothing in this header checks that the two tables agree.
    const char *name;
    // nullptr means there is nothing to add, as for StringANDQLX, so test it before printing or
    // building a string from it. Long notes are written as adjacent literals, which the compiler
    // joins with nothing between them: each piece needs its own trailing space, and a new line
    // begins only where `\n` is written. Lists of modes or kinds start with a heading line and end
    // without a final `\n`.
    const char *notes;     // modes, kinds, details; lines separated by '\n'; may be nullptr
    // Set in every entry, unlike notes. A function with no such case says "none", sometimes
    // followed by how it treats nil, so a reader needs no test for nullptr here.
    const char *failure;   // what a failure or empty input gives, beyond running out of memory
    // Free text, not a value to parse. A function that returns no string gives its result type
    // instead, such as "an integer: -1, 0 or 1", and ClearStringContentQLX, which returns nothing,
    // says "none". The comment above kBinaryArguments counts the nine functions that give Unknown,
    // so a change to or from Unknown here has to be carried over there.
    const char *encoding;  // the tag of the result
};

// How one text-converting function treats bytes that carry no encoding. Functions that work on the
// bytes themselves have no entry, and that absence is the information BinaryArgument reports.
struct BinaryDoc {
    // The same bare name as in FunctionDoc. It must not be nullptr, because BinaryArgument
    // compares it as a C string.
    const char *name;
    // A sentence fragment to follow the function name or a heading. Its worked values assume a
    // byte order where they say so: for `binary:abc` the bytes 61 62 form the unit 0x6261 on a
    // little-endian processor, which is 25185 and gives `&#25185;`, while the odd third byte is
    // dropped.
    const char *gets;
};

// clang-format off
// Shared by the two marker functions.
constexpr const char *kMarkerKinds =
    "Marker kinds:\n"
    "0  no marker\n"
    "1  EF BB BF, UTF-8\n"
    "2  the UTF-16 mark in the processor's byte order (never detected)\n"
    "3  FE FF, UTF-16 big-endian\n"
    "4  FF FE, UTF-16 little-endian\n"
    "5  the UTF-32 mark in the processor's byte order (never detected)\n"
    "6  00 00 FE FF, UTF-32 big-endian\n"
    "7  FF FE 00 00, UTF-32 little-endian (found before kind 4)";

// Overloads of one function stand next to each other, and their order is part of the data. The
// inner braces of a row are the params array and each pair within them is one ParamDoc, so even a
// single parameter needs double braces. For a new declaration, add the row at its place in
// registration order, raise the count asserted below and, if the name is new, add an entry to
// kFunctions at the matching place.
constexpr OverloadDoc kOverloads[] = {
    {"RandomBytesStringQLX(Length as integer, ASCII as boolean=false) as string",
     "Length random bytes, or random printable ASCII. Drawn from the C library's `rand`: not for keys or passwords",
     {{"Length", "the number of bytes"},
      {"ASCII", "true: every byte is printable ASCII, 0x20 to 0x7F; false (the default): any byte"}}},
    {"StrCompBytesQLX(a as string, b as string) as integer",
     "-1, 0 or 1, comparing bytes as unsigned values; trailing zero bytes do not count",
     {{"a", "the first string, as bytes"}, {"b", "the second string, as bytes"}}},
    {"StrCompCharactersQLX(a as string, b as string) as integer",
     "The same after bringing strings of different encodings to UTF-8",
     {{"a", "the first text"}, {"b", "the second text"}}},
    {"CountOccurancesQLX(s as string, find as string) as integer",
     "Non-overlapping occurrences of find in s",
     {{"s", "the text searched, as bytes"}, {"find", "the bytes counted"}}},
    {"ClearStringContentQLX(s as string)",
     "Overwrites the string's bytes with zeros, in place",
     {{"s", "the string whose bytes become 0x00; its length and encoding stay"}}},
    {"DetectUnicodeMarkersQLX(s as string) as integer",
     "Which Unicode byte-order mark s begins with",
     {{"s", "the bytes whose start is looked at"}}},
    {"GetUnicodeMarkersQLX(kind as integer) as string",
     "The byte-order mark of a kind",
     {{"kind", "a marker kind, 1 to 7 (see the kinds below)"}}},
    {"StringIsHTMLreadyQLX(s as string) as boolean",
     "Whether s can go into HTML unchanged",
     {{"s", "the text tested, as stored (it is not converted)"}}},
    {"StringANDQLX(a as string,b as string) as string",
     "a AND b, b repeated over a",
     {{"a", "the bytes combined; the result is as long as a"}, {"b", "the mask, repeated from its start over a"}}},
    {"StringORQLX(a as string,b as string) as string",
     "a OR b, b repeated over a",
     {{"a", "the bytes combined; the result is as long as a"}, {"b", "the mask, repeated from its start over a"}}},
    {"StringXORQLX(a as string,b as string) as string",
     "a XOR b, b repeated over a",
     {{"a", "the bytes combined; the result is as long as a"}, {"b", "the key, repeated from its start over a"}}},
    {"UnicodeStringQLX(s as string) as string",
     "s converted to UTF-16",
     {{"s", "the text, in any encoding the host can convert"}}},
    {"NativeStringQLX(s as string) as string",
     "s converted to UTF-8",
     {{"s", "the text, in any encoding the host can convert"}}},
    {"EncodingToHTMLQLX(s as string) as string",
     "Text with HTML entity references",
     {{"s", "the text, in any encoding the host can convert"}}},
    {"DecodingFromHTMLQLX(s as string) as string",
     "Named, decimal and hex references turned back into characters",
     {{"s", "HTML text, in any encoding the host can convert"}}},
    {"EncodingToURLQLX(s as string) as string",
     "URL encoding",
     {{"s", "the bytes to encode (UTF-8 text gives UTF-8 escapes)"}}},
    {"EncodingToURLQLX(s as string, options as integer) as string",
     "URL encoding; bit 0 of options: space as '+'",
     {{"s", "the bytes to encode"},
      {"options", "bit 0 set: a space becomes `+` and `+` becomes `%2B`; other bits are ignored"}}},
    {"DecodingFromURLQLX(s as string) as string",
     "URL decoding",
     {{"s", "URL-encoded text"}}},
    {"DecodingFromURLQLX(s as string, options as integer) as string",
     "URL decoding; bit 0 of options: '+' as space",
     {{"s", "URL-encoded text"},
      {"options", "bit 0 set: `+` becomes a space (form decoding); other bits are ignored"}}},
    {"EncodingToQuotedPrintableQLX(s as string) as string",
     "Quoted-printable with the line length 72, which later calls then keep",
     {{"s", "the bytes to encode"}}},
    {"EncodingToQuotedPrintableQLX(s as string, LineLen as integer) as string",
     "Quoted-printable with a line length that persists",
     {{"s", "the bytes to encode"},
      {"LineLen", "the line length N: a line holds at most N-1 characters, the `=` of a soft break included; "
                  "2 or more is kept for later calls, below 2 uses the length last set (72 at load)"}}},
    {"DecodingFromQuotedPrintableQLX(s as string) as string",
     "Quoted-printable decoding",
     {{"s", "quoted-printable text"}}},
    {"HexstringQLX(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as string, spacer as string,filler as string) as string",
     "A formatted hex dump",
     {{"input", "the bytes to dump"},
      {"hexlen", "hex digits in each group (digits, not bytes: 2 is one byte a group, 3 splits bytes across groups); at least 1"},
      {"linelen", "groups on each line; at least 1"},
      {"linestart", "written at the start of every line; nil writes nothing"},
      {"lineend", "written at the end of every line (give the line break here); nil writes nothing"},
      {"spacer", "written between two groups of a line; nil writes nothing"},
      {"filler", "repeated over the digit places of the last line past the input; nil or empty is `0`"}}},
    {"EncodingToISO8859QLX(s as string) as string",
     "Text to ISO 8859-1 bytes",
     {{"s", "the text, in any encoding the host can convert"}}},
    {"DecodingFromISO8859QLX(s as string) as string",
     "ISO 8859-1 bytes to text",
     {{"s", "ISO 8859-1 bytes, whatever the string's tag"}}},
    {"EncodingToCP1252QLX(s as string) as string",
     "Text to Windows-1252 bytes",
     {{"s", "the text, in any encoding the host can convert"}}},
    {"DecodingFromCP1252QLX(s as string) as string",
     "Windows-1252 bytes to text",
     {{"s", "Windows-1252 bytes, whatever the string's tag"}}},
    {"EncodingToHexQLX(s as string) as string",
     "Bytes as upper-case hex digits",
     {{"s", "the bytes to encode"}}},
    {"DecodingFromHexQLX(s as string) as string",
     "Hex digits back to bytes",
     {{"s", "hex digits, two a byte; an odd last one is ignored"}}},
    {"ReplaceNonPrintableCharactersQLX(s as string, replacevalue as integer=46) as string",
     "Non-printable bytes replaced",
     {{"s", "the bytes filtered"},
      {"replacevalue", "the byte put in place of each byte outside 0x20 to 0x7F; only its low 8 bits count; 46 (`.`) by default"}}},
    {"IsASCIIStringQLX(s as string) as boolean",
     "Whether s is 7-bit ASCII",
     {{"s", "the bytes tested (mode 0)"}}},
    {"IsASCIIStringQLX(s as string, mode as integer) as boolean",
     "The same, in one of three modes",
     {{"s", "the bytes tested"}, {"mode", "0, 1 or 2 (see the modes below)"}}},
    {"RemoveHTMLTagsQLX(AsciiTextWithTags as string) as string",
     "Text without its mark-up",
     {{"AsciiTextWithTags", "the text, in any encoding the host can convert"}}},
    {"RemoveHTMLTagsWithQLX(AsciiTextWithTags as string, Replacement as string) as string",
     "The same, each removed byte replaced",
     {{"AsciiTextWithTags", "the text, in any encoding the host can convert"},
      {"Replacement", "written in place of each byte inside a tag (the brackets themselves are not replaced), so `<br>` with `*` "
                      "gives `**`; nil or empty writes nothing"}}},
    {"ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string, e as string, f as string) as string",
     "The bytes of six strings joined",
     {{"a", "the first bytes"}, {"b", "then these"}, {"c", "then these"}, {"d", "then these"}, {"e", "then these"}, {"f", "then these"}}},
    {"ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string, e as string) as string",
     "Five strings joined",
     {{"a", "the first bytes"}, {"b", "then these"}, {"c", "then these"}, {"d", "then these"}, {"e", "then these"}}},
    {"ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string) as string",
     "Four strings joined",
     {{"a", "the first bytes"}, {"b", "then these"}, {"c", "then these"}, {"d", "then these"}}},
    {"ConcatBinaryStringsQLX(a as string, b as string, c as string) as string",
     "Three strings joined",
     {{"a", "the first bytes"}, {"b", "then these"}, {"c", "then these"}}},
    {"ConcatBinaryStringsQLX(a as string, b as string) as string",
     "Two strings joined",
     {{"a", "the first bytes"}, {"b", "then these"}}},
};

// Names come in the order in which they first appear in kOverloads. The two marker entries share
// one kinds text, so an edit to it shows under both. The odd results given for
// GetUnicodeMarkersQLX follow from byte order: FE FF read as a little-endian unit is 0xFFFE, in
// UTF-8 EF BF BE, while 00 00 FE FF read as a little-endian UTF-32 unit is 0xFFFE0000, far above
// the last code point 0x10FFFF, so the replacement character EF BF BD appears instead.
constexpr FunctionDoc kFunctions[] = {
    {"RandomBytesStringQLX",
     "The C library's generator is seeded once, when the plug-in is loaded, from the time in whole seconds, and its sequence "
     "goes on from call to call; so two processes that load the plug-in within the same second draw the same strings.",
     "nil for a Length of 0 or less", "Unknown; ASCII when ASCII is true"},
    {"StrCompBytesQLX",
     "Bytes are compared as unsigned values up to the shorter length; then the longer string orders after, unless all it has "
     "left is zero bytes. A nil string is empty.",
     "none", "an integer: -1, 0 or 1"},
    {"StrCompCharactersQLX",
     "Strings of one encoding are compared as StrCompBytesQLX compares them; strings of different encodings are both converted "
     "to UTF-8 first, so the same text in UTF-16 and in UTF-8 is equal.",
     "none: a nil string, or one the host cannot convert, counts as empty", "an integer: -1, 0 or 1"},
    {"CountOccurancesQLX",
     "The search goes on after each occurrence found, so `aa` occurs twice in `aaaa`, not three times.",
     "0 when s or find is nil or empty", "an integer"},
    {"ClearStringContentQLX",
     "The only function that changes its argument: every variable that refers to the same string sees the zeros.",
     "none; a nil s is left alone", "none"},
    {"DetectUnicodeMarkersQLX", kMarkerKinds,
     "0 for nil or empty s", "an integer: 0, 1, 3, 4, 6 or 7"},
    {"GetUnicodeMarkersQLX", kMarkerKinds,
     "nil for a kind outside 1 to 7",
     "UTF8: the mark is made as text of its kind's encoding and handed back as the host's UTF-8 form of that text. "
     "Kind 1, and a mark in the processor's own byte order, gives EF BB BF (U+FEFF); a mark in the other order is read "
     "by the host as what its units are in this order (on a little-endian processor the development host gives "
     "EF BF BE, U+FFFE, for kind 3 and EF BF BD, U+FFFD, for kind 6)"},
    {"StringIsHTMLreadyQLX",
     "True when no byte is `\"`, `&`, `'`, `<`, `>` or 0x80 and above, and the string is tagged MacRoman, WindowsLatin1, "
     "ASCII or UTF8; such text comes back from EncodingToHTMLQLX unchanged.",
     "true for nil; false for any other tag, even when empty", "a boolean"},
    {"StringANDQLX", nullptr, "nil when a or b is nil or empty", "Unknown"},
    {"StringORQLX", nullptr, "nil when a or b is nil or empty", "Unknown"},
    {"StringXORQLX", "XOR with the same key twice gives back the bytes.", "nil when a or b is nil or empty", "Unknown"},
    {"UnicodeStringQLX", "The host's own conversion, handed back as it is.",
     "nil for nil; empty text gives an empty string", "UTF16"},
    {"NativeStringQLX", "The host's own conversion, handed back as it is.",
     "nil for nil; empty text gives an empty string", "UTF8"},
    {"EncodingToHTMLQLX",
     "`\"`, `&`, `<` and `>` become `&quot;`, `&amp;`, `&lt;` and `&gt;`, the apostrophe `&#39;`; every other character "
     "outside 7-bit ASCII becomes its entity name or a decimal reference (U+1F600 as `&#128512;`), so the result is 7-bit "
     "ASCII.",
     "nil for nil or empty s", "UTF8"},
    {"DecodingFromHTMLQLX",
     "A reference is `&`, 1 to 8 units and `;` (or the end of the text): the 253 entity names, case-significant, `&#` and up "
     "to 7 decimal digits, `&#x` and up to 6 hex digits. Text after a numeric reference's digits is dropped only in a "
     "reference of at most 6 units closed by `;`. Anything else stays as text.",
     "nil for nil or empty s", "UTF8"},
    {"EncodingToURLQLX",
     "Letters, digits and `-`, `_`, `.`, `!`, `*`, `@` stay; every other byte becomes `%` and two upper-case hex digits. `+` is "
     "left as it is unless options bit 0 is set, and a form decoder reads a bare `+` as a space.",
     "nil for nil or empty s", "ASCII"},
    {"DecodingFromURLQLX",
     "`%` and two hex digits become that byte. A `%` always takes the two bytes after it, and a byte that is no hex "
     "digit, or is missing at the end, counts as 0.",
     "nil for nil or empty s", "Unknown"},
    {"EncodingToQuotedPrintableQLX",
     "The line length is kept by the plug-in from one call to the next, and the one-argument form sets 72. With a line length N, a line holds at most N-1 "
     "characters including the `=` of a soft break, so RFC 2045's 76 needs 77. The result always ends with a line break, a "
     "soft one (`=` CR LF) when the input does not end with one. It is for text: "
     "every CR, LF and CR LF of the input becomes a CR LF line break, which DecodingFromQuotedPrintableQLX gives back as LF, "
     "so binary data does not come back as it was (a lone CR comes back as LF); for bytes, EncodingToHexQLX and "
     "EncodingToURLQLX have decoders that give back every byte.",
     "nil for nil or empty s", "ASCII"},
    {"DecodingFromQuotedPrintableQLX",
     "`=` and two hex digits become that byte and a soft break (`=` before a line break) is removed; a malformed escape is "
     "dropped. Every other line break, CR LF, CR or LF, becomes LF: text comes back with its lines, binary data with its "
     "CR bytes turned to LF (see EncodingToQuotedPrintableQLX for what to use for bytes).",
     "nil for nil or empty s, and for text that decodes to nothing", "ASCII"},
    {"HexstringQLX",
     "The parameters, in order: input, hexlen, linelen, linestart, lineend, spacer, filler. Every line has the same layout: "
     "linestart, linelen groups of hexlen digits with spacer between them, lineend; the last line's places past the input "
     "are taken from filler.",
     "nil for nil or empty input, or a hexlen or linelen below 1", "ASCII"},
    {"EncodingToISO8859QLX", "A character beyond U+00FF is dropped.", "nil for nil or empty s, or when nothing is left",
     "Unknown"},
    {"DecodingFromISO8859QLX", nullptr, "nil for nil or empty s", "UTF8"},
    {"EncodingToCP1252QLX", "A character that Windows-1252 cannot hold is dropped.",
     "nil for nil or empty s, or when nothing is left", "Unknown"},
    {"DecodingFromCP1252QLX", "The five bytes Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) become U+0000.",
     "nil for nil or empty s", "UTF8"},
    {"EncodingToHexQLX", nullptr, "nil for nil or empty s", "ASCII"},
    {"DecodingFromHexQLX",
     "Bytes are read in pairs with no separators; a byte that is no hex digit counts as 0.",
     "nil for nil s or one shorter than 2 bytes", "Unknown"},
    {"ReplaceNonPrintableCharactersQLX", nullptr, "nil for nil or empty s", "ASCII"},
    {"IsASCIIStringQLX",
     "Modes:\n"
     "0  every byte 0x00 to 0x7F: 7-bit text, control bytes allowed (the one-argument form)\n"
     "1  every byte 0x20 to 0x7F: printable 7-bit text\n"
     "2  every byte 0x20 to 0xFF: no control bytes below 0x20",
     "false for nil or empty s, and for any other mode", "a boolean"},
    {"RemoveHTMLTagsQLX",
     "Everything from `<` to the matching `>` goes, nested brackets counted; a `>` outside any tag is text.",
     "nil for nil or empty text, or when nothing is left", "UTF8"},
    {"RemoveHTMLTagsWithQLX",
     "Everything from `<` to the matching `>` goes, nested brackets counted; a `>` outside any tag is text.",
     "nil for nil or empty text, or when nothing is left", "UTF8"},
    {"ConcatBinaryStringsQLX", "A nil argument adds nothing.", "nil when every argument is nil or empty", "Unknown"},
};

// What the functions that convert their string arguments as text make of a binary one
// (tagged Unknown: the results of nine functions, and bytes given as binary:). The
// development host converts Unknown by taking the bytes as they are, as text of the
// encoding asked for.
constexpr BinaryDoc kBinaryArguments[] = {
    {"StrCompCharactersQLX", "beside text of another encoding its bytes are taken as UTF-8 as they are, so the two are "
                             "compared as bytes"},
    {"UnicodeStringQLX", "its bytes come back as they are, tagged UTF16, an odd last byte and all"},
    {"NativeStringQLX", "its bytes come back as they are, tagged UTF8, whether or not they are UTF-8"},
    {"EncodingToHTMLQLX", "its bytes are read as UTF-16 units, two bytes a character and an odd last byte dropped, so on a "
                          "little-endian processor `binary:abc` gives `&#25185;`"},
    {"DecodingFromHTMLQLX", "its bytes are read as UTF-16 units, two bytes a character and an odd last byte dropped, so "
                            "ASCII bytes come back as other characters (CJK for most letter pairs)"},
    {"EncodingToISO8859QLX", "its bytes are read as UTF-16 units, two bytes a character, and nearly all of those lie beyond "
                             "U+00FF and are dropped: ASCII bytes give nil"},
    {"EncodingToCP1252QLX", "its bytes are read as UTF-16 units, two bytes a character, and nearly all of those are "
                            "characters Windows-1252 lacks and are dropped: ASCII bytes give nil"},
    {"RemoveHTMLTagsQLX", "its bytes are taken as UTF-8 as they are, and the result is tagged UTF8"},
    {"RemoveHTMLTagsWithQLX", "its bytes, and those of a binary Replacement, are taken as UTF-8 as they are, and the result "
                              "is tagged UTF8"},
};
// clang-format on

constexpr size_t kBinaryCount = sizeof kBinaryArguments / sizeof kBinaryArguments[0];
// Stops the build when a row is added or removed without a second look at this number. It compares
// only the count, so a misspelled name passes here and shows up later as a nullptr from
// BinaryArgument.
static_assert(kBinaryCount == 9, "one entry per function that converts its arguments");

// What name makes of a binary argument, or nullptr if it takes its arguments as bytes.
constexpr const char *BinaryArgument(std::string_view name) {
    // A linear search is enough for nine rows and keeps the function usable in constant
    // expressions. The names are distinct, so the order of the rows does not affect the answer.
    for (const BinaryDoc &b : kBinaryArguments) {
        // Compares the whole name by content, with letter case: `RemoveHTMLTagsQLX` does not match
        // the entry for `RemoveHTMLTagsWithQLX`, and a full declaration with its brackets matches
        // nothing. The view need not end in a zero byte. The pointer returned is to a string
        // literal, so it stays valid for the whole run and must not be freed.
        if (name == b.name) return b.gets;
    }
    // Also the answer for an empty or unknown name, so nullptr alone does not prove that a
    // function of that name exists. A caller that needs to know looks in kFunctions first.
    return nullptr;
}

// The array takes its size from its initializer, so this count follows the rows by itself. Loop up
// to it, since the table has no end row, unlike params.
constexpr size_t kOverloadCount = sizeof kOverloads / sizeof kOverloads[0];
// Smaller than kOverloadCount because overloads share an entry, so an index into one table is not
// an index into the other; match them by name.
constexpr size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
// The 39 rows are 31 names plus 8 further overloads: one each for EncodingToURLQLX,
// DecodingFromURLQLX, EncodingToQuotedPrintableQLX and IsASCIIStringQLX, and four for
// ConcatBinaryStringsQLX.
static_assert(kOverloadCount == 39, "one row per registered declaration");
// Changes only when a name comes or goes; a new overload of a known function raises the count
// above and leaves this one alone. A renamed function keeps both counts, so its name has to be
// changed by hand in each table that holds it, kBinaryArguments included.
static_assert(kFunctionCount == 31, "one entry per function name");

}  // namespace rbhost
