// The registration table: one record per declaration, in the order the host is given
// them. The host keeps the addresses of the records and of their texts, so the table is
// constant and lives as long as the plug-in.
#include "plugin/method_table.h"

#include "bytes/bytes.h"
#include "charsets/charsets.h"
#include "hex/hex.h"
#include "html/html.h"
#include "transfer/transfer.h"

namespace {

// Every record carries this same value, because METHOD puts it in the last field, so a change here
// reaches the whole table at once. METHOD also casts each function to void *, which drops its
// signature: the compiler cannot tell whether the C parameters and return type agree with the
// declaration text beside them. Whoever changes either one must change the other by hand, as with
// EncodingToURL2QLX, whose text must go on naming a string and an integer.
constexpr uint32_t kFlags = 4;

// Declarations that share a REALbasic name are separate C functions, told apart by the
// digit before the suffix: their parameter count (EncodingToURL2QLX takes two,
// ConcatBinaryStrings6QLX six).
#define METHOD(function, declaration) {reinterpret_cast<void *>(function), nullptr, declaration, kFlags}

// clang-format off
const MethodDefinition kMethodTable[] = {
    METHOD(RandomBytesStringQLX, "RandomBytesStringQLX(Length as integer, ASCII as boolean=false) as string"),
    METHOD(StrCompBytesQLX, "StrCompBytesQLX(a as string, b as string) as integer"),
    METHOD(StrCompCharactersQLX, "StrCompCharactersQLX(a as string, b as string) as integer"),
    METHOD(CountOccurancesQLX, "CountOccurancesQLX(s as string, find as string) as integer"),
    METHOD(ClearStringContentQLX, "ClearStringContentQLX(s as string)"),
    METHOD(DetectUnicodeMarkersQLX, "DetectUnicodeMarkersQLX(s as string) as integer"),
    METHOD(GetUnicodeMarkersQLX, "GetUnicodeMarkersQLX(kind as integer) as string"),
    METHOD(StringIsHTMLreadyQLX, "StringIsHTMLreadyQLX(s as string) as boolean"),
    METHOD(StringANDQLX, "StringANDQLX(a as string,b as string) as string"),
    METHOD(StringORQLX, "StringORQLX(a as string,b as string) as string"),
    METHOD(StringXORQLX, "StringXORQLX(a as string,b as string) as string"),
    METHOD(UnicodeStringQLX, "UnicodeStringQLX(s as string) as string"),
    METHOD(NativeStringQLX, "NativeStringQLX(s as string) as string"),
    METHOD(EncodingToHTMLQLX, "EncodingToHTMLQLX(s as string) as string"),
    METHOD(DecodingFromHTMLQLX, "DecodingFromHTMLQLX(s as string) as string"),
    METHOD(EncodingToURL1QLX, "EncodingToURLQLX(s as string) as string"),
    METHOD(EncodingToURL2QLX, "EncodingToURLQLX(s as string, options as integer) as string"),
    METHOD(DecodingFromURL1QLX, "DecodingFromURLQLX(s as string) as string"),
    METHOD(DecodingFromURL2QLX, "DecodingFromURLQLX(s as string, options as integer) as string"),
    METHOD(EncodingToQuotedPrintable1QLX, "EncodingToQuotedPrintableQLX(s as string) as string"),
    METHOD(EncodingToQuotedPrintable2QLX, "EncodingToQuotedPrintableQLX(s as string, LineLen as integer) as string"),
    METHOD(DecodingFromQuotedPrintableQLX, "DecodingFromQuotedPrintableQLX(s as string) as string"),
    METHOD(HexstringQLX, "HexstringQLX(input as string, hexlen as integer, linelen as integer, linestart as string, lineend as string, spacer as string,filler as string) as string"),
    METHOD(EncodingToISO8859QLX, "EncodingToISO8859QLX(s as string) as string"),
    METHOD(DecodingFromISO8859QLX, "DecodingFromISO8859QLX(s as string) as string"),
    METHOD(EncodingToCP1252QLX, "EncodingToCP1252QLX(s as string) as string"),
    METHOD(DecodingFromCP1252QLX, "DecodingFromCP1252QLX(s as string) as string"),
    METHOD(EncodingToHexQLX, "EncodingToHexQLX(s as string) as string"),
    METHOD(DecodingFromHexQLX, "DecodingFromHexQLX(s as string) as string"),
    METHOD(ReplaceNonPrintableCharactersQLX, "ReplaceNonPrintableCharactersQLX(s as string, replacevalue as integer=46) as string"),
    METHOD(IsASCIIString1QLX, "IsASCIIStringQLX(s as string) as boolean"),
    METHOD(IsASCIIString2QLX, "IsASCIIStringQLX(s as string, mode as integer) as boolean"),
    METHOD(RemoveHTMLTagsQLX, "RemoveHTMLTagsQLX(AsciiTextWithTags as string) as string"),
    METHOD(RemoveHTMLTagsWithQLX, "RemoveHTMLTagsWithQLX(AsciiTextWithTags as string, Replacement as string) as string"),
    METHOD(ConcatBinaryStrings6QLX, "ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string, e as string, f as string) as string"),
    METHOD(ConcatBinaryStrings5QLX, "ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string, e as string) as string"),
    METHOD(ConcatBinaryStrings4QLX, "ConcatBinaryStringsQLX(a as string, b as string, c as string, d as string) as string"),
    METHOD(ConcatBinaryStrings3QLX, "ConcatBinaryStringsQLX(a as string, b as string, c as string) as string"),
    METHOD(ConcatBinaryStrings2QLX, "ConcatBinaryStringsQLX(a as string, b as string) as string"),
};
// clang-format on
static_assert(sizeof kMethodTable / sizeof kMethodTable[0] == 39, "one record per declaration");

#undef METHOD

}  // namespace

// The table is private to this file, so other code reaches it through this pointer to its first
// record. No closing record marks the end, so a reader must stop at MethodTableCount: valid
// indexes run from 0, RandomBytesStringQLX, to 38, ConcatBinaryStrings2QLX. The pointer refers to
// the table itself and not to a copy, and as the array has static storage there is nothing to
// free.
const MethodDefinition *MethodTable() { return kMethodTable; }
// The count is the array's size in bytes divided by that of one record, so 39 records give 39
// whatever a record's size is. This has to be worked out here, where the array type is visible;
// sizeof on the pointer from MethodTable would measure only a pointer. A new METHOD line raises
// the count by itself, but the build stops until the number in the static_assert is raised too,
// which catches a record added or dropped by accident.
int32_t MethodTableCount() { return static_cast<int32_t>(sizeof kMethodTable / sizeof kMethodTable[0]); }
