// Opening a shared library and finding its symbols, as the system does it: dlopen on
// POSIX systems, LoadLibrary on Windows. Paths are UTF-8 on both.
#pragma once

#include <string>

namespace devhost::library {

// nullptr with the system's reason in *error.
void *Open(const std::string &path, std::string *error);
void *Symbol(void *handle, const char *name);
void Close(void *handle);
// The shipped plug-in where the build puts it: plugin/ beside the running program's
// directory, named as this system names a loadable library.
std::string ShippedPluginPath();

}  // namespace devhost::library
