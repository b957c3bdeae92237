// What the parts of the development host share among themselves and do not offer to its
// users: the journal's writer, the names used for strings in the journal, and the
// registration of a parsed declaration.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "devhost/devhost.h"

namespace devhost::internal {

// Guards everything the host keeps (the string account, the journal, the switches, the
// open converters), so that a plug-in called from several threads at once finds a host
// that stays whole. Recursive: the host's functions call one another. It is never held
// while plug-in code runs.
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

// Whether a and b are equal but for the case of ASCII letters: REALbasic reads names,
// keywords and the host's encoding names without regard to case.
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace devhost::internal
