# What the two Windows builds share: Debian's mingw-w64 cross compiler in its POSIX
# threads flavour (std::thread and std::mutex need it; the win32 flavour of this gcc has
# neither), and libffi and GoogleTest from a root of RBSTRINGS_CROSS_ROOT (by default
# /opt/rbstrings-cross) named RBSTRINGS_SYSROOT_NAME, which scripts/test-platforms
# builds. The programs run under wine, each build directory with a wine prefix of its
# own. The including file sets CMAKE_SYSTEM_PROCESSOR, RBSTRINGS_TRIPLET,
# RBSTRINGS_SYSROOT_NAME and RBSTRINGS_WINE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${RBSTRINGS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RBSTRINGS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RBSTRINGS_TRIPLET}-windres)
include(${CMAKE_CURRENT_LIST_DIR}/cross_root.cmake)
# No display: wine then opens no window for a crash or a message box. Its own messages
# go too, so that a test's output is the program's.
set(RBSTRINGS_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env -u DISPLAY WINEDEBUG=-all WINEPREFIX=${RBSTRINGS_WINE_PREFIX}
    sh ${CMAKE_CURRENT_LIST_DIR}/mingw-wine-run.sh ${RBSTRINGS_WINE})
# The C++ runtime, libgcc and winpthreads linked in, so that the DLL and the programs
# need only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
# gcc cannot align the stack beyond 16 bytes on 64-bit Windows, yet may spill a 32-byte
# vector with an aligned move; the assembler makes every such move one that takes any
# address, which costs nothing on an aligned one.
set(CMAKE_C_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -Wa,-muse-unaligned-vector-move")
