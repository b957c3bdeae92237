// What a command-line program of the development host needs from the system beyond the C
// library: on Windows, standard streams that pass bytes unchanged (the C runtime would
// write "\n" as "\r\n" and stop reading at a 0x1A byte), arguments and paths in UTF-8
// (the C runtime hands out the arguments in the ANSI code page), and files opened as
// bytes. Elsewhere each is what the C library does already.
#pragma once

#include <string>

namespace devhost::program {

// Called first in main: the standard streams become binary, and argv UTF-8.
void Start(int *argc, char ***argv);
// A file descriptor for reading the file at the UTF-8 path, or -1 with errno set.
int OpenForReading(const std::string &path);

}  // namespace devhost::program
