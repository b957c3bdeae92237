# Where a cross build finds its libraries: the root that scripts/test-platforms fills in
# RBSTRINGS_CROSS_ROOT (by default /opt/rbstrings-cross), named RBSTRINGS_SYSROOT_NAME,
# and the cross toolchain's own /usr/RBSTRINGS_TRIPLET; programs are the machine's.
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
