#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package as a Debian build machine of this root's architecture builds
# it: installs its build dependencies and the Kerberos programs, runs
# dpkg-buildpackage -us -uc -b with the package's own tests, then, on that
# same build, the plug-in tests that a package build leaves out (they need
# namespaces) and the real-kinit end-to-end scenarios. Prints each
# step's time. For i386 on an amd64 kernel, run it under linux32, as
# Debian's i386 build machines do.
#
# Run as root from the top of a clone, inside a throwaway root: it installs
# packages, and the package build writes beside the clone.
#
# usage: scripts/package-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEL_JOBS:-$(nproc)}

# shellcheck source=steps.sh
source scripts/steps.sh

install_packages() {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # The scenarios' KDC and kadmind would start for a realm nobody
  # configured: nothing starts while they are installed.
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
  chmod 0755 /usr/sbin/policy-rc.d
  apt-get build-dep -y -qq ./ >/dev/null
  apt-get install -y -qq --no-install-recommends \
    krb5-user krb5-kdc krb5-admin-server iproute2 procps util-linux >/dev/null
  rm -f /usr/sbin/policy-rc.d
}

package_build() {
  dpkg-buildpackage -us -uc -b -j"$jobs" >../package-build.log 2>&1 ||
    { tail -n 60 ../package-build.log >&2; return 1; }
  grep -E '^[0-9]+% tests passed' ../package-build.log
  local arch
  arch=$(dpkg-architecture -qDEB_HOST_ARCH)
  dpkg-deb -I ../zel-srv-locator_*_"$arch".deb | grep -E '^ (Architecture|Multi-Arch|Depends):'
}

# On the package's own build folder, tests and all.
package_ctest() {
  ctest --test-dir "obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" --output-on-failure \
    -j "$jobs" "$@"
}

step "install the build dependencies and the Kerberos programs" install_packages
step "dpkg-buildpackage -us -uc -b on $(dpkg --print-architecture) ($(uname -m))" package_build
step "plug-in tests outside the package build" package_ctest -R '^(locator|cachefiles|hardening)\.' -LE unit
step "real-kinit end-to-end scenarios" package_ctest -R '^e2e\.[0-9]'
