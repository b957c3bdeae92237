# 32-bit big-endian PowerPC: Debian's cross compiler with its own C library, run under
# qemu-user, with GoogleTest and a static libffi from a sysroot that scripts/test-platforms
# fills (Debian's main archive has no PowerPC packages, so both are built from source).
# qemu-ppc's own processor is a 750, without AltiVec; QEMU_CPU=7400 in the environment
# gives one with it, so one build is tested on both.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(RBSTRINGS_TRIPLET powerpc-linux-gnu)
set(RBSTRINGS_SYSROOT_NAME powerpc)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L /usr/powerpc-linux-gnu)
# No C library with its iconv modules either: the cross toolchain's has the built-in ones
# only.
set(RBSTRINGS_NO_ICONV_MODULES ON)
