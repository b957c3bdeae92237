# What the processors whose Debian libraries cannot be installed beside this machine's
# share: Debian's cross compiler for RBSTRINGS_TRIPLET with its own C library, and the
# libraries scripts/test-platforms puts in a sysroot of RBSTRINGS_CROSS_ROOT (by default
# /opt/rbstrings-cross) named RBSTRINGS_SYSROOT_NAME. The including file sets those two
# and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${RBSTRINGS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${RBSTRINGS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${RBSTRINGS_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/cross_root.cmake)
