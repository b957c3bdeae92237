# 32-bit big-endian PowerPC: Debian's cross compiler with its own C library, run under
# qemu-user, with GoogleTest from a sysroot that scripts/test-platforms fills. Debian
# packages no libffi for this processor, so the development host is built without its
# libffi calls and only the tests that need none are built.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(RBSTRINGS_TRIPLET powerpc-linux-gnu)
set(RBSTRINGS_SYSROOT_NAME powerpc)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L /usr/powerpc-linux-gnu)
set(RBSTRINGS_FFI OFF CACHE BOOL "")
# Nor a C library with its iconv modules: the cross toolchain's has the built-in ones only.
set(RBSTRINGS_NO_ICONV_MODULES ON)
