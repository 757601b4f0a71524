#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh
# Debian machine. Needs root; safe to run again.
set -euo pipefail

packages=(
  cmake make g++ pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libkrb5-dev krb5-user krb5-kdc krb5-admin-server
  clang libclang-rt-14-dev
  valgrind strace util-linux iproute2 procps file python3
  heimdal-multidev libkrb5-26-heimdal
  dpkg-dev fakeroot
  mandoc man-db
  locales
)

installed=$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null |
  grep -c 'install ok installed' || true)
[ "$installed" -eq "${#packages[@]}" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: packages are missing and only root can install them: run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
