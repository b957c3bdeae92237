// Opening a shared library and finding its symbols, as the system does it: dlopen on
// POSIX systems, LoadLibrary on Windows. Paths are UTF-8 on both.
#pragma once

#include <string>

namespace devhost::library {

// nullptr with the system's reason in *error.
void *Open(const std::string &path, std::string *error);
void *Symbol(void *handle, const char *name);
void Close(void *handle);
// The directory of the running program, or "." when the system does not say.
std::string ProgramDirectory();
// The plug-in's file name on this system.
const char *PluginFileName();

}  // namespace devhost::library
