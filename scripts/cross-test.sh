#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross build and tests for another architecture, from an amd64 Debian 12
# root: installs Debian's cross toolchain, the target's libraries and
# Kerberos programs and qemu-user; cross-builds into $ZEL_BUILD_DIR-ARCH/
# (default build-ARCH/); runs the unit tests, the plug-in tests and the
# real-kinit end-to-end scenarios under qemu; then builds the Debian package
# for ARCH, whose unit tests run under qemu too (DEB_BUILD_OPTIONS=nocheck
# leaves them out). Prints each step's time.
#
# Run as root from the top of a clone, inside a throwaway root whose kernel
# runs the target's binaries through qemu (a binfmt_misc handler for it):
# the target's Kerberos programs and the tests' child processes are started
# as ordinary programs.
#
# usage: scripts/cross-test.sh arm64
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
  arm64) arch=arm64 triplet=aarch64-linux-gnu ;;
  *)
    echo "usage: scripts/cross-test.sh arm64" >&2
    exit 2
    ;;
esac
build_dir=${ZEL_BUILD_DIR:-build}-$arch
jobs=${ZEL_JOBS:-$(nproc)}

failed=()
# shellcheck source=steps.sh
source scripts/steps.sh

# test_step NAME CTEST_ARGS...: a failing test run is counted, and the next
# one still runs.
test_step() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@" || failed+=("$name")
  echo "=== $name: $((SECONDS - start)) s"
}

install_packages() {
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture "$arch"
  apt-get update -qq
  # Build machine: the cross toolchain, qemu, the build and test tools.
  # Target: the libraries the build links, and the Kerberos programs the
  # end-to-end scenarios run (the servers as well, since Debian's KDC needs
  # the clients of its own architecture).
  local packages=(
    crossbuild-essential-"$arch" g++ cmake make pkgconf binutils qemu-user-static
    util-linux iproute2 procps file python3 locales mandoc dpkg-dev debhelper
    libkrb5-dev:"$arch" libgtest-dev:"$arch" libgmock-dev:"$arch" libbenchmark-dev:"$arch"
    pkgconf:"$arch" valgrind:"$arch"
    krb5-user:"$arch" krb5-kdc:"$arch" krb5-admin-server:"$arch"
  )
  # The KDC's packages would start their services for a realm nobody
  # configured: nothing starts while they are installed.
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 0755 /usr/sbin/policy-rc.d
  apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
  rm -f /usr/sbin/policy-rc.d
}

cross_build() {
  cmake -S . -B "$build_dir" --toolchain "cmake/toolchains/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" -j "$jobs" >"$build_dir.log" 2>&1 ||
    { tail -n 60 "$build_dir.log" >&2; return 1; }
  file -b "$build_dir/locator/zel_srv_locator.so"
}

# The package from a clean copy of the committed tree, as Debian builds it.
package_build() {
  local work
  work=$(mktemp -d /tmp/zel-cross-deb.XXXXXX)
  git archive --format=tar --prefix=source/ HEAD | tar -x -C "$work"
  apt-get build-dep -y -qq -a "$arch" "$work/source" >/dev/null
  (cd "$work/source" && dpkg-buildpackage -a"$arch" -us -uc -b -j"$jobs") >"$work/build.log" 2>&1 ||
    { tail -n 60 "$work/build.log" >&2; return 1; }
  grep -E '^[0-9]+% tests passed' "$work/build.log" || true
  dpkg-deb -I "$work"/zel-srv-locator_*_"$arch".deb | grep -E '^ (Architecture|Depends):'
  rm -rf "$work"
}

step "install the $arch cross toolchain, libraries and Kerberos programs" install_packages
step "cross-build into $build_dir" cross_build
test_step "unit tests under qemu" -L unit
test_step "plug-in tests under qemu" -R '^(locator|cachefiles|hardening)\.' -LE unit
test_step "real-kinit end-to-end scenarios under qemu" -R '^e2e\.[0-9]'
step "dpkg-buildpackage -a$arch" package_build
if [ ${#failed[@]} -gt 0 ]; then
  echo "cross-test: failed: ${failed[*]}" >&2
  exit 1
fi
