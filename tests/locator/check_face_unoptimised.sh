#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds only the plug-in from SOURCE_DIR without optimisation, in a folder
# of its own that is removed afterwards, and checks its face: uninlined
# library templates can reach into the C++ run-time library at -O0, and the
# hardening must hold there too (all of it but the fortified calls, which
# need optimisation).
#
# CMAKE_ARGs go to the nested configure (a cross build's toolchain file).
#
# usage: check_face_unoptimised.sh SOURCE_DIR C_COMPILER CXX_COMPILER [CMAKE_ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$1 c_compiler=$2 cxx_compiler=$3
shift 3
build_dir=$(mktemp -d "${TMPDIR:-/tmp}/zel-face-O0.XXXXXX")
trap 'rm -rf "$build_dir"' EXIT

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
  -DZEL_SANITIZE= -DZEL_HARDENED_BUILD=ON -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" "$@"
cmake --build "$build_dir" --target zel_srv_locator -j 4
"$here/check_face.sh" --hardened "$build_dir/locator/zel_srv_locator.so"
