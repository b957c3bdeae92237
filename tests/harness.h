// Calls the plug-in the way REALbasic code does: the test build of the plug-in is loaded
// through the development host once per process, and functions are called by their
// declarations. Every Call also checks ownership: afterwards only the arguments and the
// result are alive in the host, nothing was released twice, and the plug-in holds no
// heap block and no Memory Manager block.
//
// A test process holds two copies of the plug-in's code, each with its own process-wide
// state (resolver and binding slots, the line length, the heap and Memory Manager
// counters): the loaded copy, which Call, CallWith and Probe use, and the core linked
// into the test program, which tests of the frame's units call directly
// (tests/frame/core_fixture.h). Changing one copy's state leaves the other's as it was.
// Every test leaves both copies, and the host, as it found them, so that the test
// program passes run whole, filtered or shuffled.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/devhost.h"
#include "frame/probe.h"

namespace rbtest {

// An argument as REALbasic code would pass it.
struct Arg {
    devhost::Type type = devhost::Type::String;
    bool isNil = false;
    std::string bytes;             // stored as they are
    uint32_t encoding = EncodingUTF8;
    int32_t integer = 0;
    bool boolean = false;
};
Arg Text(std::string_view utf8, uint32_t encoding = EncodingUTF8);  // converted into encoding
Arg Bytes(std::string_view bytes, uint32_t encoding = EncodingUnknown);  // stored as they are
Arg Nil();
Arg Int(int32_t i);
Arg Bool(bool b);

struct Result {
    bool isNil = true;      // for string results
    std::string bytes;      // a string result's bytes
    uint32_t encoding = 0;  // a string result's tag
    int32_t integer = 0;
    bool boolean = false;
};

// Loads the plug-in (once) and calls name with args; fails the current test on bad use or
// on any ownership fault. Strings made for the call are released afterwards.
Result Call(std::string_view name, std::initializer_list<Arg> args);
Result Call(std::string_view name, const std::vector<Arg> &args);

// The words a test calls functions with, as REALbasic code would: a test file takes them
// all with `using namespace rbtest::calls;`.
namespace calls {
using rbtest::Arg;
using rbtest::Bool;
using rbtest::Bytes;
using rbtest::Call;
using rbtest::Int;
using rbtest::Nil;
using rbtest::Result;
using rbtest::Text;
}  // namespace calls

// The same with host strings the caller made and still owns (to look at an argument's
// record after the call). String results are released before returning.
Result CallWith(std::string_view name, const std::vector<devhost::Value> &args);

// The probe's hooks of the loaded plug-in (loading it first).
const RBStringsProbeHooks &Probe();
void EnsureLoaded();

// Runs REALPluginMain of the loaded copy again from empty binding slots, as after a fresh
// load (a slot keeps what it once found, so a host function hidden now stays missing
// until found). The host's registrations come out as they were.
void RestartPlugin();

// Keeps the host's registrations as they are at construction and puts them back at
// destruction, for tests that load other copies of the plug-in or register functions.
class KeepRegistrations {
public:
    KeepRegistrations();
    ~KeepRegistrations();
    KeepRegistrations(const KeepRegistrations &) = delete;
    KeepRegistrations &operator=(const KeepRegistrations &) = delete;

private:
    std::vector<devhost::Declaration> saved_;
};

// The quoted-printable line length of the loaded copy outlives every call; a test that
// sets it holds one of these, which puts back the 72 it has at load.
struct RestoreLineLength {
    RestoreLineLength() = default;
    ~RestoreLineLength();
    RestoreLineLength(const RestoreLineLength &) = delete;
    RestoreLineLength &operator=(const RestoreLineLength &) = delete;
};

// The journal since it was last cleared, without resolver look-ups: the names of the
// host calls, or only the calls of one name (with their arguments).
std::vector<std::string> HostCalls();
std::vector<devhost::JournalEntry> HostCalls(std::string_view name);
int Lookups(std::string_view name);  // resolver look-ups of that name

// The built rbhost, run with args and input on its standard input (small inputs only).
struct ProgramRun {
    int status = -1;  // the exit status, or -1 if the program did not exit normally
    std::string out;
    std::string err;
};
ProgramRun RunRbhost(const std::vector<std::string> &args, std::string_view input = {});

// A new file of the system's temporary directory holding bytes, named after stem; its
// path, or "" if it could not be made.
std::string NewTempFile(const std::string &stem, std::string_view bytes);

// Text helpers for expectations.
std::string AllBytes();                            // 00 01 ... FF
std::string Hex(std::string_view bytes);           // "41 42"
std::string Utf16(std::string_view utf8);          // the UTF-16 bytes of a UTF-8 text
// UTF-16 and UTF-32 text is in the processor's byte order: code units as this processor
// stores them, for expectations that hold on either kind of processor.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
std::string Units16(std::initializer_list<uint16_t> units);
std::string Units32(std::initializer_list<uint32_t> units);

std::string Utf8(uint32_t c);                      // the UTF-8 of one code point, written out by hand

}  // namespace rbtest
