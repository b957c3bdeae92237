# 32-bit Windows: a DLL and programs built by mingw-w64 for i686, run under wine's
# 32-bit loader (wine32, from Debian's i386 architecture).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RBSTRINGS_TRIPLET i686-w64-mingw32)
set(RBSTRINGS_SYSROOT_NAME mingw-i686)
set(RBSTRINGS_WINE /usr/lib/wine/wine)
# 32-bit Windows promises a caller's stack only 4-byte alignment, and a host built by
# another compiler may keep no more: functions that need more realign it themselves.
set(CMAKE_C_FLAGS_INIT -mincoming-stack-boundary=2)
set(CMAKE_CXX_FLAGS_INIT -mincoming-stack-boundary=2)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
