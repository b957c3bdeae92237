#include "devhost/library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace devhost::library {

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string &utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

std::string Utf8(const wchar_t *wide, size_t length) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

}  // namespace

void *Open(const std::string &path, std::string *error) {
    // A bare file name would send LoadLibrary searching the system's directories and the
    // PATH; the host loads the file it was given, so the name is made whole first.
    const std::wstring given = Wide(path);
    wchar_t full[32768];
    DWORD n = GetFullPathNameW(given.c_str(), sizeof full / sizeof full[0], full, nullptr);
    HMODULE module = nullptr;
    if (n > 0 && n < sizeof full / sizeof full[0]) {
        // DLLs the plug-in itself needs are then looked for beside it, as dlopen does not
        // but the real host's loader does.
        module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module == nullptr && error) {
        *error = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
    }
    return reinterpret_cast<void *>(module);
}

void *Symbol(void *handle, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void Close(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::string ShippedPluginPath() {
    wchar_t self[32768];
    DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    std::string dir = ".";
    if (n > 0 && n < sizeof self / sizeof self[0]) {
        std::string exe = Utf8(self, n);
        size_t slash = exe.find_last_of("\\/");
        if (slash != std::string::npos) dir = exe.substr(0, slash);
    }
    return dir + "\\..\\plugin\\rbstrings.dll";
}

#else

void *Open(const std::string &path, std::string *error) {
    dlerror();
    // A bare file name would send dlopen searching the library path; the host loads the
    // file it was given.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error) {
        const char *why = dlerror();
        *error = why ? why : "cannot open " + path;
    }
    return handle;
}

void *Symbol(void *handle, const char *name) { return dlsym(handle, name); }

void Close(void *handle) { dlclose(handle); }

std::string ShippedPluginPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = ".";
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        size_t slash = exe.rfind('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "" : exe.substr(0, slash);
    }
    return dir + "/../plugin/rbstrings.so";
}

#endif

}  // namespace devhost::library
