# 64-bit Windows: a DLL and programs built by mingw-w64, run under wine's 64-bit loader.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RBSTRINGS_TRIPLET x86_64-w64-mingw32)
set(RBSTRINGS_SYSROOT_NAME mingw-x86_64)
set(RBSTRINGS_WINE /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
