#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installation into a DESTDIR: the plug-in lands, unchanged, in the Kerberos
# library's plug-in folder whatever the prefix, and the agent stand-in only
# when ZEL_INSTALL_AGENT_STANDIN asks for it. The second half configures a
# fresh build with the option on and installs the two folders concerned.
#
# CMAKE_ARGs go to the fresh build's configure (a cross build's toolchain
# file).
#
# usage: install_test.sh CMAKE SOURCE_DIR BUILD_DIR PLUGIN_DIR [CMAKE_ARG...]
set -euo pipefail

cmake=$1 source_dir=$2 build_dir=$3 plugin_dir=$4
shift 4
work=$(mktemp -d /tmp/zel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
standin_path=/usr/share/quellordix/lib64/libquor.so.0

fail() { echo "FAILED: $*" >&2; exit 1; }

# The plug-in is installed byte for byte: RPATH and RUNPATH survive.
expect_plugin() {
  local installed=$1$plugin_dir/zel_srv_locator.so
  [ -f "$installed" ] || fail "$2: no $installed"
  cmp -s "$installed" "$3/locator/zel_srv_locator.so" || fail "$2: installed plug-in differs from the built one"
}

# The stand-in is where the plug-in's RPATH leads, or nowhere at all.
expect_standin() {
  local found
  found=$(cd "$1" && find . -name 'libquor.so*' | sed 's|^\.||' | tr '\n' ' ')
  case $3 in
    ON) [ "$found" = "$standin_path " ] || fail "$2: stand-in installed as '$found', expected $standin_path" ;;
    *) [ -z "$found" ] || fail "$2: stand-in installed without being asked for: $found" ;;
  esac
}

option_of() { sed -n 's/^ZEL_INSTALL_AGENT_STANDIN:BOOL=//p' "$1/CMakeCache.txt"; }

# This build, as configured, through the ordinary install command.
destdir=$work/root
real_plugin=$plugin_dir/zel_srv_locator.so
[ -e "$real_plugin" ] && real_before=present || real_before=absent
DESTDIR=$destdir "$cmake" --install "$build_dir" --prefix /opt/zel-install-test >"$work/install.log"
expect_plugin "$destdir" "cmake --install" "$build_dir"
expect_standin "$destdir" "cmake --install" "$(option_of "$build_dir")"
[ "$real_before" = present ] || [ ! -e "$real_plugin" ] || fail "installed outside DESTDIR: $real_plugin"

# A build with the stand-in asked for. Only the plug-in's and the stand-in's
# folders are built and installed: the rest does not bear on the option.
fresh=$work/build
"$cmake" -S "$source_dir" -B "$fresh" -DBUILD_TESTING=OFF -DZEL_INSTALL_AGENT_STANDIN=ON "$@" >"$work/configure.log"
"$cmake" --build "$fresh" --target zel_srv_locator quor_standin -j 4 >"$work/build.log"
destdir=$work/root-standin
for folder in locator testing/agent_standin; do
  DESTDIR=$destdir "$cmake" -DCMAKE_INSTALL_PREFIX=/opt/zel-install-test \
    -P "$fresh/$folder/cmake_install.cmake" >>"$work/install.log"
done
expect_plugin "$destdir" "ZEL_INSTALL_AGENT_STANDIN=ON" "$fresh"
expect_standin "$destdir" "ZEL_INSTALL_AGENT_STANDIN=ON" ON
echo "installed: $plugin_dir/zel_srv_locator.so; stand-in only with ZEL_INSTALL_AGENT_STANDIN=ON"
