#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh
# Debian machine. Needs root; safe to run again.
set -euo pipefail

packages=(
  cmake make g++ pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  libkrb5-dev krb5-user krb5-kdc krb5-admin-server
  clang libclang-rt-14-dev
  valgrind strace util-linux iproute2
)

if [ "$(id -u)" -ne 0 ]; then
  missing=$(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
    grep -vc '^install ok installed' || true)
  if [ "$missing" != 0 ] || ! dpkg-query -W "${packages[@]}" >/dev/null 2>&1; then
    echo "install-deps: not root and packages are missing: run this script as root" >&2
    exit 1
  fi
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
