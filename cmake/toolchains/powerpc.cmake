# 32-bit big-endian PowerPC: Debian's cross compiler with its own C library, run under
# qemu-user, with GoogleTest from a sysroot that scripts/test-platforms fills. Debian
# packages no libffi for this processor, so the development host is built without its
# libffi calls and only the tests that need none are built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc-linux-gnu)
if(DEFINED ENV{RBSTRINGS_CROSS_ROOT})
  set(RBSTRINGS_SYSROOT $ENV{RBSTRINGS_CROSS_ROOT}/powerpc)
else()
  set(RBSTRINGS_SYSROOT /opt/rbstrings-cross/powerpc)
endif()
set(CMAKE_FIND_ROOT_PATH ${RBSTRINGS_SYSROOT} /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L /usr/powerpc-linux-gnu)
set(RBSTRINGS_FFI OFF CACHE BOOL "")
# Nor a C library with its iconv modules: the cross toolchain's has the built-in ones only.
set(RBSTRINGS_NO_ICONV_MODULES ON)
