#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs everything the build, the tests and the demo need on a fresh
# Debian machine, and with the group "bench" what the benchmarks need
# besides. Needs root; safe to run again.
#
# usage: scripts/install-deps.sh [bench]
set -euo pipefail

# Unversioned names, which follow each release's own default versions;
# the package build asks for build-essential itself, not only its parts.
packages=(
  build-essential cmake make g++ pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libkrb5-dev krb5-user krb5-kdc krb5-admin-server
  clang libclang-rt-dev
  valgrind valgrind-if-available strace util-linux iproute2 procps file python3
  heimdal-multidev libkrb5-26-heimdal
  dpkg-dev debhelper lintian
  reprotest diffoscope-minimal faketime disorderfs
  mandoc man-db
  locales
  clang-format clang-tidy shellcheck
  # Cross compilers for the objects of elf_dual_rpath's tests (tests/buildtools/).
  gcc-i686-linux-gnu gcc-aarch64-linux-gnu gcc-s390x-linux-gnu
)
case ${1:-} in
  '') ;;
  # The scaling profile's perf, which nothing else needs.
  bench) packages+=(linux-perf) ;;
  *) echo "usage: scripts/install-deps.sh [bench]" >&2; exit 2 ;;
esac

# SSSD's locate plug-in, the other plug-in of one explain test: its package
# is fetched into test-debs/ of this tree, never installed; the build unpacks
# it. A fetch that fails leaves that test failing with the reason.
test_debs=$(cd "$(dirname "$0")/.." && pwd)/test-debs
fetch_test_debs() {
  compgen -G "$test_debs/sssd-common_*_$(dpkg --print-architecture).deb" >/dev/null && return 0
  mkdir -p "$test_debs"
  # As root, apt would warn that its own user cannot write the folder.
  (cd "$test_debs" && apt-get -qq -o APT::Sandbox::User="$(id -un)" download sssd-common) ||
    echo "install-deps: could not fetch sssd-common into $test_debs" >&2
}

installed=$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null |
  grep -c 'install ok installed' || true)
if [ "$installed" -eq "${#packages[@]}" ]; then
  fetch_test_debs
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: packages are missing and only root can install them: run as root" >&2
  exit 1
fi

# The demo and the tests run their own KDC and kadmind in namespaces. Left to
# themselves, these packages would start both services and enable them at
# boot for a realm nobody configured: when this step installs them, they are
# kept from starting and left disabled. Packages already there are left alone.
servers=()
for package in krb5-kdc krb5-admin-server; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    servers+=("$package")
done

policy=/usr/sbin/policy-rc.d
saved_policy=
restore_machine() {
  local server
  for server in "${servers[@]}"; do
    if dpkg-query -W -f='${Status}\n' "$server" 2>/dev/null | grep -q 'install ok installed'; then
      update-rc.d "$server" disable >/dev/null 2>&1 || echo "install-deps: could not disable $server" >&2
    fi
  done
  rm -f "$policy"
  [ -z "$saved_policy" ] || mv "$saved_policy" "$policy"
}

if [ ${#servers[@]} -gt 0 ]; then
  # The machine's own policy, if it has one, still decides for every other
  # service; it waits beside ours, where it can still be run.
  if [ -e "$policy" ]; then
    saved=$(mktemp "$policy.XXXXXX")
    mv -f "$policy" "$saved"
    saved_policy=$saved
  fi
  trap restore_machine EXIT
  {
    cat <<'EOF'
#!/bin/sh
# Written by the project's install step for the time it runs apt-get.
case $1 in
  krb5-kdc|krb5-kdc.service|krb5-admin-server|krb5-admin-server.service) exit 101 ;;
esac
EOF
    if [ -n "$saved_policy" ]; then
      echo "exec $saved_policy \"\$@\""
    else
      echo "exit 0"
    fi
  } >"$policy"
  chmod 0755 "$policy"
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fetch_test_debs
