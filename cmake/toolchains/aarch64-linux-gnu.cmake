# SPDX-License-Identifier: MIT
# Cross build for arm64 with Debian's cross toolchain (crossbuild-essential-arm64)
# and the :arm64 libraries of a multiarch root:
#
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
#
# The arm64 libraries live where Debian's multiarch puts them, so the cross
# compiler finds them without a sysroot, and the emulator finds the arm64
# dynamic loader and C library at their usual paths without -L.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkgconf's personality for the triplet reads the arm64 .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Tests and test discovery run the arm64 binaries through this.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
