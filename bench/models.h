// Plain statements of what the benchmarked functions give, one byte at a time, against
// which each benchmark checks the result of its timed loop once. An empty result stands
// for nil. Text results are UTF-8, as the host's callers receive them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench::model {

std::string UrlEncode(std::string_view in, bool form);
std::string UrlDecode(std::string_view in, bool form);
std::string QpDecode(std::string_view in);
std::string CodePageDecode(std::string_view bytes, bool cp1252);
std::string CodePageEncode(std::string_view utf8, bool cp1252);
std::string RemoveTags(std::string_view text, std::string_view replacement);
std::string HexEncode(std::string_view in);
std::string HexDecode(std::string_view in);
std::string Xor(std::string_view a, std::string_view b);
std::string ReplaceNonPrintable(std::string_view in, unsigned char with);
bool IsAscii(std::string_view in);
int32_t CountOccurrences(std::string_view s, std::string_view find);

}  // namespace bench::model
