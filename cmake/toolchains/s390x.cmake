# Big-endian 64-bit s390x: Debian's cross compiler with its own C library, and libffi
# and GoogleTest from a sysroot that scripts/test-platforms fills (Debian's s390x
# multiarch packages cannot be installed beside an amd64 C library of another version).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
if(DEFINED ENV{RBSTRINGS_CROSS_ROOT})
  set(RBSTRINGS_SYSROOT $ENV{RBSTRINGS_CROSS_ROOT}/s390x)
else()
  set(RBSTRINGS_SYSROOT /opt/rbstrings-cross/s390x)
endif()
set(CMAKE_FIND_ROOT_PATH ${RBSTRINGS_SYSROOT} /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C library's iconv modules come from the sysroot (the cross C library has none).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu
    -E GCONV_PATH=${RBSTRINGS_SYSROOT}/usr/lib/s390x-linux-gnu/gconv)
