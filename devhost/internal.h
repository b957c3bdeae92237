// What the parts of the development host share among themselves and do not offer to its
// users: the journal's writer, the names used for strings in the journal, and the
// registration of a parsed declaration.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "devhost/devhost.h"

namespace devhost::internal {

// Guards everything the host keeps (the string account, the journal, the switches), so
// that a plug-in called from several threads at once finds a host that stays whole.
// Recursive: the host's functions call one another. It is never held while plug-in code
// runs.
std::recursive_mutex &HostLock();
using HostGuard = std::lock_guard<std::recursive_mutex>;

void Journalize(std::string name, std::string args);

// "s12" for the twelfth string made, "dead s12" once it is released, "nil", or
// "foreign 0x..." for a pointer the host never handed out. Never reads through a pointer
// that is not one of the host's records.
std::string Describe(HostString s);

// The record of s when it is a live string of this host, else nullptr.
HostStringRecord *LiveRecord(HostString s);

// A new string as REALBuildString makes it, before the plug-in sets its encoding.
HostString NewUntaggedString(std::string_view bytes);

// Releases one reference; a string that is not alive is counted, not touched.
void ReleaseOne(HostString s);

std::string HexOf(std::string_view bytes, size_t limit = SIZE_MAX);  // "41 42"
std::string CodeText(uint32_t encoding);                             // "0x08000100"

void AddRegistration(Declaration declaration);

// A new live string that takes storage (from malloc, the host's byte and the text from
// storage[1], a zero after it) as it is; nil, with storage freed, when it cannot.
HostString AdoptString(unsigned char *storage, size_t length, uint32_t encoding);

// ---- Conversion -----------------------------------------------------------------
// Whether text from one code to the other changes its bytes: both codes known, different,
// and neither Unknown.
bool Converts(uint32_t from, uint32_t to);
enum class ConvertResult { Done, TooLong };
// The most bytes text of length bytes can become, at most the largest host string.
size_t ConversionRoom(size_t length, uint32_t from, uint32_t to);
// Converts text between two codes for which Converts holds into out (room bytes), with
// the repairs ConvertBytes makes; TooLong, with out's bytes undefined, when the result
// needs more than room.
ConvertResult ConvertInto(std::string_view bytes, uint32_t from, uint32_t to, unsigned char *out, size_t room,
                          size_t *written);

// Whether a and b are equal but for the case of ASCII letters: REALbasic reads names,
// keywords and the host's encoding names without regard to case.
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace devhost::internal
