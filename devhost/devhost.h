// The development host: a stand-in for the REALbasic host that loads the plug-in the way
// the real host does. It answers the resolver, owns host strings (reference counted, with
// an account of the live ones), converts text among the encoding codes, journals the
// host calls when asked to, and calls registered functions by their declarations.
//
// The host is process-wide, as the real one is: the resolver is a plain C function with
// no context. Nothing thrown here ever reaches plug-in code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/host.h"

namespace devhost {

// ---- Host strings -------------------------------------------------------------------
// A new string holding a copy of the bytes, tagged encoding, with one reference that
// belongs to the caller.
HostString NewString(std::string_view bytes, uint32_t encoding);
// UTF-8 text converted into encoding first (so NewText("é", EncodingUTF16) holds E9 00).
HostString NewText(std::string_view utf8, uint32_t encoding = EncodingUTF8);
void Retain(HostString s);
void Release(HostString s);  // a release of a dead or foreign string is counted, not done
std::string Bytes(HostString s);  // "" for nil
int32_t RefCount(HostString s);  // 0 for nil or dead
bool IsLive(HostString s);
std::vector<HostString> LiveStrings();
size_t LiveStringCount();
size_t BadReleaseCount();  // releases of strings that were not alive

// ---- Text conversion ----------------------------------------------------------------
// Converts bytes between two encoding codes (MacRoman, WindowsLatin1, ASCII, UTF-8,
// UTF-16 and UTF-32 in the processor's byte order; Unknown is the bytes unchanged).
// Malformed input converts with U+FFFD, one for each maximal subpart, and a character the
// target cannot hold becomes U+FFFD (or '?' in a code page). nullopt for a code the host
// does not know, or a result longer than a host string.
std::optional<std::string> ConvertBytes(std::string_view bytes, uint32_t from, uint32_t to);
const char *EncodingName(uint32_t encoding);  // "UTF8", "UTF16", ...; nullptr if unknown
std::optional<uint32_t> EncodingByName(std::string_view name);  // "utf16", "macroman", ...

// ---- Journal of host calls, in order ------------------------------------------------
// Off until a caller switches it on: a host that runs for hours would otherwise keep
// every call it ever answered. While off, nothing is recorded.
void SetJournaling(bool on);
bool Journaling();
struct JournalEntry {
    std::string name;  // "REALBuildString", ..., and "resolve" for a resolver look-up
    std::string args;  // the arguments as text, e.g. "0x08000100" or the looked-up name
};
const std::vector<JournalEntry> &Journal();
void ClearJournal();
std::vector<std::string> JournalNames();  // just the names, for order checks

// ---- Switches for failure paths -----------------------------------------------------
void HideFunction(std::string_view name, bool hidden = true);  // resolver answers NULL
void ShowAllFunctions();
void SetBuildFails(bool fails);    // REALBuildString returns nil
void SetConvertFails(bool fails);  // REALConvertString returns nil

// ---- The resolver -------------------------------------------------------------------
void *Resolve(const char *name);  // the HostResolver handed to REALPluginMain

// ---- Declarations and registration --------------------------------------------------
enum class Type { String, Integer, Boolean, None };
struct Param {
    std::string name;
    Type type;
    std::optional<std::string> defaultText;  // "false", "46"
};
struct Declaration {
    std::string text;
    std::string name;
    std::vector<Param> params;
    Type result = Type::None;
    void *function = nullptr;
};
// Parses "Name(p as type[=default], ...) [as type]"; false with a message on bad text.
bool ParseDeclaration(std::string_view text, Declaration *out, std::string *error);
const std::vector<Declaration> &Registrations();  // in registration order
void ClearRegistrations();

// ---- Loading and calling ------------------------------------------------------------
// dlopens the plug-in and calls its REALPluginMain with Resolve. Once per process for a
// given path; false with a message when the file or the entry is missing.
bool LoadPlugin(const std::string &path, std::string *error);
void *PluginSymbol(const char *name);  // dlsym in the loaded plug-in
std::string DefaultPluginPath();  // the shipped plug-in beside the running program

struct Value {
    Type type = Type::None;
    HostString s = nullptr;
    int32_t i = 0;
    bool b = false;
};
Value Str(HostString s);
Value Int(int32_t i);
Value Bool(bool b);

// The declaration that a call by name with argc arguments uses: the one of that name
// whose parameter count is argc, else one whose defaults fill the missing arguments.
const Declaration *FindOverload(std::string_view name, size_t argc, std::string *error);
// Calls through libffi from the parsed types. Arguments must match the declared types
// (a missing trailing argument takes its default). A string result's reference passes
// to the caller. False with a message on bad use; the function is then not called.
bool Call(std::string_view name, const std::vector<Value> &args, Value *result, std::string *error);

}  // namespace devhost
