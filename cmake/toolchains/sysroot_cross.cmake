# What the processors whose Debian libraries cannot be installed beside this machine's
# share: Debian's cross compiler for RBSTRINGS_TRIPLET with its own C library, and the
# libraries scripts/test-platforms puts in a sysroot of RBSTRINGS_CROSS_ROOT (by default
# /opt/rbstrings-cross) named RBSTRINGS_SYSROOT_NAME. The including file sets those two
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${RBSTRINGS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RBSTRINGS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${RBSTRINGS_TRIPLET})
if(DEFINED ENV{RBSTRINGS_CROSS_ROOT})
  set(RBSTRINGS_SYSROOT $ENV{RBSTRINGS_CROSS_ROOT}/${RBSTRINGS_SYSROOT_NAME})
else()
  set(RBSTRINGS_SYSROOT /opt/rbstrings-cross/${RBSTRINGS_SYSROOT_NAME})
endif()
set(CMAKE_FIND_ROOT_PATH ${RBSTRINGS_SYSROOT} /usr/${RBSTRINGS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
