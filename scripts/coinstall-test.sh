#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Multi-Arch companion on one machine: builds the package for amd64 and,
# as a cross build (-ai386 -Pcross,nocheck), for i386, both without their
# tests, which the other roots run; installs both architectures' plug-in
# packages; puts the agent stand-in of each architecture on that
# architecture's loader path; and runs a 64-bit and a 32-bit kinit against
# a loopback KDC that only the plug-ins can find
# (tests/e2e/coinstall/two_kinits.sh). Prints each step's time.
#
# Run as root from the top of a clone, inside a throwaway amd64 root that
# knows i386 packages: it installs packages and the plug-ins.
#
# usage: scripts/coinstall-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEL_JOBS:-$(nproc)}
work=$(mktemp -d /tmp/zel-coinstall.XXXXXX)
# apt's downloads are made by its own user.
chmod 0755 "$work"

# shellcheck source=steps.sh
source scripts/steps.sh

install_packages() {
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture i386
  apt-get update -qq
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 0755 /usr/sbin/policy-rc.d
  # Both builds without their tests (the i386 C++ library for the cross
  # build's dependency scan), the amd64 Kerberos servers and kinit, and the
  # i386 Kerberos library for the 32-bit kinit.
  apt-get install -y -qq --no-install-recommends \
    build-essential crossbuild-essential-i386 cmake pkgconf debhelper dpkg-dev file \
    libkrb5-dev libkrb5-dev:i386 pkgconf:i386 libstdc++6:i386 libkrb5-3:i386 \
    krb5-user krb5-kdc krb5-admin-server iproute2 procps util-linux >/dev/null
  rm -f /usr/sbin/policy-rc.d
  # krb5-user is one architecture's at a time: the 32-bit kinit is unpacked
  # beside the installed 64-bit one.
  (cd "$work" && apt-get download -qq krb5-user:i386 && dpkg-deb -x krb5-user_*_i386.deb kinit32)
}

# package_build ARCH DPKG-BUILDPACKAGE-OPTIONS...: from a clean copy of the
# committed tree, into $work/ARCH/.
package_build() {
  local arch=$1
  shift
  mkdir -p "$work/$arch"
  git archive --format=tar --prefix=source/ HEAD | tar -x -C "$work/$arch"
  (cd "$work/$arch/source" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -j"$jobs" "$@") \
    >"$work/$arch/build.log" 2>&1 || { tail -n 60 "$work/$arch/build.log" >&2; return 1; }
  file -b "$work/$arch"/source/obj-*/locator/zel_srv_locator.so
}

install_both() {
  dpkg -i "$work"/amd64/zel-srv-locator_*_amd64.deb "$work"/i386/zel-srv-locator_*_i386.deb
  dpkg-query -W -f '${Package}:${Architecture} ${Version} ${Status}\n' 'zel-srv-locator:*'
  # The i386 loader skips the agent's folder, which holds the amd64 library
  # here, and finds its own in its multiarch folder.
  install -m 0644 "$work"/i386/source/obj-*/testing/agent_standin/lib64/libquor.so.0 /usr/lib/i386-linux-gnu/
}

two_kinits() {
  local build
  build=$(echo "$work"/amd64/source/obj-*)
  bash tests/e2e/harness.sh --build "$build" \
    --plugin "/usr/lib/x86_64-linux-gnu/krb5/plugins/libkrb5/zel_srv_locator.so" \
    -- bash tests/e2e/coinstall/two_kinits.sh "$(command -v kinit)" "$work/kinit32/usr/bin/kinit"
}

step "install the builds' packages, the Kerberos programs and an i386 kinit" install_packages
step "dpkg-buildpackage (amd64, nocheck)" package_build amd64 -Pnocheck
step "dpkg-buildpackage -ai386 -Pcross,nocheck" package_build i386 -ai386 -Pcross,nocheck
step "install both plug-in packages and the i386 stand-in" install_both
step "a 64-bit and a 32-bit kinit, each through its own plug-in" two_kinits
rm -rf "$work"
