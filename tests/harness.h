// Calls the plug-in the way REALbasic code does: the test build of the plug-in is loaded
// through the development host once per process, and functions are called by their
// declarations. Every Call also checks ownership: afterwards only the arguments and the
// result are alive in the host, nothing was released twice, and the plug-in holds no
// heap block and no Memory Manager block.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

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

// The same with host strings the caller made and still owns (to look at an argument's
// record after the call). String results are released before returning.
Result CallWith(std::string_view name, const std::vector<devhost::Value> &args);

// The probe's hooks of the loaded plug-in (loading it first).
const RBStringsProbeHooks &Probe();
void EnsureLoaded();

// Text helpers for expectations.
std::string Hex(std::string_view bytes);           // "41 42"
std::string Utf16(std::string_view utf8);          // the UTF-16 bytes of a UTF-8 text
std::string Utf8(uint32_t c);                      // the UTF-8 of one code point, written out by hand

}  // namespace rbtest
