// Two hosts for the same linked core. The development host does what the real host does
// (copies every built string, converts text, keeps its account); the core host does as
// little as a host can, so that a measurement through it is the plug-in's own work:
// REALBuildString wraps the plug-in's bytes without copying them, a conversion to the
// encoding a string already has is the string itself, and the plug-in's UTF-16 results
// are not converted at all. Its inputs are records over bytes the benchmark keeps, made
// in the form the function would ask the host to convert them to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/host.h"

namespace bench {

enum class HostKind { Dev, Core };

// Binds the core to that host (from empty slots when it changes).
void UseHost(HostKind host);

// A core-host input over bytes that must outlive it; tagged encoding.
HostStringRecord CoreRecord(std::string_view bytes, uint32_t encoding);

// While on, the core host copies what the plug-in builds and converts UTF-16 results to
// UTF-8 for real, so that a result can be checked; LastCoreResult() is its bytes.
void SetCoreCapture(bool on);
std::string LastCoreResult();
// The length of the last string the plug-in built, in the plug-in's own form (UTF-16
// bytes for a text result): what it wrote.
int32_t LastCoreBuildLength();

}  // namespace bench
