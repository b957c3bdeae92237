# Big-endian 64-bit s390x: Debian's cross compiler with its own C library, and libffi
# and GoogleTest from a sysroot that scripts/test-platforms fills (Debian's s390x
# multiarch packages cannot be installed beside an amd64 C library of another version).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(RBSTRINGS_TRIPLET s390x-linux-gnu)
set(RBSTRINGS_SYSROOT_NAME s390x)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot_cross.cmake)
# The C library's iconv modules come from the sysroot (the cross C library has none).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu
    -E GCONV_PATH=${RBSTRINGS_SYSROOT}/usr/lib/s390x-linux-gnu/gconv)
