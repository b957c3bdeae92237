// Registered functions that treat strings as plain bytes: comparison and counting,
// bitwise combination, concatenation and wiping, random strings, ASCII tests.
#pragma once

#include "frame/host.h"

// The first printable byte, the space; the printable range runs to 0x7F inclusive.
constexpr unsigned char kPrintableFirst = 0x20;

extern "C" {

int32_t StrCompBytesQLX(HostString a, HostString b);
int32_t StrCompCharactersQLX(HostString a, HostString b);
int32_t CountOccurancesQLX(HostString s, HostString find);

HostString StringANDQLX(HostString a, HostString b);
HostString StringORQLX(HostString a, HostString b);
HostString StringXORQLX(HostString a, HostString b);
HostString ConcatBinaryStrings6QLX(HostString a, HostString b, HostString c, HostString d,
                                   HostString e, HostString f);
HostString ConcatBinaryStrings5QLX(HostString a, HostString b, HostString c, HostString d,
                                   HostString e);
HostString ConcatBinaryStrings4QLX(HostString a, HostString b, HostString c, HostString d);
HostString ConcatBinaryStrings3QLX(HostString a, HostString b, HostString c);
HostString ConcatBinaryStrings2QLX(HostString a, HostString b);
void ClearStringContentQLX(HostString s);

// ASCII is the host's boolean byte as it arrives: any value but 0 is true.
HostString RandomBytesStringQLX(int32_t Length, uint8_t ASCII);
bool IsASCIIString1QLX(HostString s);
bool IsASCIIString2QLX(HostString s, int32_t mode);
HostString ReplaceNonPrintableCharactersQLX(HostString s, int32_t replacevalue);

}  // extern "C"
