/*
 * On Windows, converts between the system's UTF-16 and the program's UTF-8 for arguments and
 * paths; elsewhere passes both through untouched.
 */
#include "devhost/program.h"

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>
#else
#include <unistd.h>
#endif

namespace devhost::program {

#if defined(_WIN32)

namespace {

std::string Utf8(const wchar_t *wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With length -1 the count includes the terminating zero: "é" gives n = 3 for a string of 2. A
    // failed call gives 0, hence an empty string.
    std::string utf8(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    // The n-th byte written is the zero, which lands on the string's own terminator.
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::wstring Wide(const std::string &utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n - 1) : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    return wide;
}

}  // namespace

void Start(int *argc, char ***argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // On failure argc and argv stay as main received them, though the streams are already binary.
    if (wide == nullptr) return;
    // Kept for the life of the program, as the C runtime's own argv is.
    static std::vector<std::string> arguments;
    static std::vector<char *> pointers;
    for (int k = 0; k < count; ++k) arguments.push_back(Utf8(wide[k]));
    LocalFree(wide);
    // Pointers are taken only once arguments has stopped growing, since reallocation would move
    // the strings and leave earlier pointers dangling.
    for (std::string &a : arguments) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    *argc = count;
    *argv = pointers.data();
}

int OpenForReading(const std::string &path) { return _wopen(Wide(path).c_str(), O_RDONLY | O_BINARY); }

#else

void Start(int *, char ***) {}

int OpenForReading(const std::string &path) { return open(path.c_str(), O_RDONLY); }

#endif

}  // namespace devhost::program
