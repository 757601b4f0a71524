#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves the README's commands on a fresh Debian machine: builds a minimal
# root of RELEASE with mmdebstrap, clones this checkout's committed HEAD into
# it (never the work tree) and runs there, as root and without a terminal,
#
#   amd64  bash scripts/demo.sh, then bash scripts/test.sh, as the README says
#   arm64  bash scripts/cross-test.sh arm64: the cross build and its tests
#          under qemu, hosted by an amd64 root of RELEASE
#   i386   bash scripts/package-test.sh under linux32, in a native i386 root
#          (no emulator): the package built with its tests, then on that
#          build the plug-in tests it leaves out and the end-to-end scenarios
#   amd64+i386
#          bash scripts/coinstall-test.sh in an amd64 root that knows i386
#          packages: both architectures' plug-ins on one machine
#
# The root is entered in new user, mount and process namespaces, with ids
# 0-65535 mapped onto themselves, so the tests' other-user cases and their own
# namespaces work inside. For arm64 the qemu handler is registered in a
# binfmt_misc mounted in that user namespace, private to it: the machine's
# handlers never change. Every mount lives in a private namespace and the
# root is removed at the end, so the machine is left as it was. Apt takes the
# Debian mirror the machine's apt uses.
#
# ZEL_ROOT_TESTS picks what an amd64 root runs after the demo: all (the
# default: bash scripts/test.sh), plain (bash scripts/test.sh --plain: lint
# and the plain build's tests) or demo (nothing more); .ci/run on a small
# machine asks for less from the roots whose rest the machine has run.
#
# Prints each step's time; exits non-zero when a step fails.
# ZEL_DEB_CACHE=DIR shares downloaded packages between the roots of one run:
# a root starts with DIR's .deb files (hard links: same file system as
# TMPDIR) and adds what it fetched.
#
# The machine needs mmdebstrap and arch-test (for roots of other
# architectures than its own); they are installed when missing.
#
# usage: fresh-root.sh RELEASE ARCH    RELEASE: bookworm, trixie, sid, unstable...
#                                      ARCH: amd64, arm64, i386 or amd64+i386
set -euo pipefail

usage() {
  echo "usage: $0 RELEASE ARCH   (RELEASE: bookworm, trixie, sid, unstable...; ARCH: amd64, arm64, i386 or amd64+i386; ZEL_ROOT_TESTS: all, plain or demo)" >&2
  exit 2
}

# step NAME COMMAND...: runs COMMAND, then prints its time and outcome.
step() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "=== step $name"
  "$@" || rc=$?
  local took=$((SECONDS - start))
  if [ "$rc" -eq 0 ]; then
    printf '=== step %s: ok in %dm%02ds\n' "$name" $((took / 60)) $((took % 60))
  else
    printf '=== step %s: FAILED (exit %d) in %dm%02ds\n' "$name" "$rc" $((took / 60)) $((took % 60))
  fi
  return "$rc"
}

# As a root login on a fresh machine: a clean environment, no stdin.
# shellcheck disable=SC2317,SC2329 # called through step
# An i386 root runs under linux32, as Debian's i386 build machines do.
in_root() {
  local personality=()
  [ "$arch" != i386 ] || personality=(linux32)
  "${personality[@]}" chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/zel-srv-locator && $1" </dev/null
}

# Inside the namespaces: the root's kernel file systems, then the commands.
inside() {
  root=$1 arch=$2 tests=${ZEL_ROOT_TESTS:-all}
  mount --make-rprivate /
  # A mount point, so that namespaces made inside can change its propagation.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  # Ids 0-65535 are the machine's own ids: the machine's /sys is only read.
  mount --rbind /sys "$root/sys"
  findmnt -R -rn -o TARGET "$root/sys" | while read -r target; do mount -o remount,bind,ro "$target"; done
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
  mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
  mount -t tmpfs -o nosuid,nodev,mode=0755 run "$root/run"
  # A fresh machine has FUSE, which the package's reproducibility check
  # needs (disorderfs); mmdebstrap's /dev has no node for it.
  if [ -c /dev/fuse ]; then
    touch "$root/dev/fuse"
    mount --bind /dev/fuse "$root/dev/fuse"
  fi
  if [ "$arch" = arm64 ]; then
    # Opened now (F flag), from the root's qemu-user-static.
    mount -t binfmt_misc binfmt_misc "$root/proc/sys/fs/binfmt_misc"
    chroot "$root" sh -c 'cat /usr/lib/binfmt.d/qemu-aarch64.conf >/proc/sys/fs/binfmt_misc/register'
  fi
  failed=0
  if [ "$arch" = arm64 ]; then
    step "bash scripts/cross-test.sh arm64" in_root 'bash scripts/cross-test.sh arm64' || failed=1
  elif [ "$arch" = i386 ]; then
    step "linux32 bash scripts/package-test.sh" in_root 'bash scripts/package-test.sh' || failed=1
  elif [ "$arch" = amd64+i386 ]; then
    step "bash scripts/coinstall-test.sh" in_root 'bash scripts/coinstall-test.sh' || failed=1
  else
    step "bash scripts/demo.sh" in_root 'bash scripts/demo.sh' || failed=1
    case $tests in
      all) step "bash scripts/test.sh" in_root 'bash scripts/test.sh' || failed=1 ;;
      plain) step "bash scripts/test.sh --plain" in_root 'bash scripts/test.sh --plain' || failed=1 ;;
      demo) echo "=== step bash scripts/test.sh: left out (ZEL_ROOT_TESTS=demo)" ;;
    esac
  fi
  return "$failed"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit
fi

[ $# -eq 2 ] || usage
release=$1 arch=$2
case $arch in amd64 | arm64 | i386 | amd64+i386) ;; *) usage ;; esac
export ZEL_ROOT_TESTS=${ZEL_ROOT_TESTS:-all}
case $ZEL_ROOT_TESTS in all | plain | demo) ;; *) usage ;; esac
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root: needs root (mmdebstrap, namespaces)" >&2
  exit 1
fi
# A fresh machine has neither; mmdebstrap asks arch-test whether this
# kernel runs another architecture's programs.
if ! command -v mmdebstrap >/dev/null || ! command -v arch-test >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends mmdebstrap arch-test >/dev/null
fi
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
debs=${ZEL_DEB_CACHE:-}
archives=var/cache/apt/archives

# The machine's Debian archive and security mirrors, as its apt names them.
host_release=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror() {
  # shellcheck disable=SC2016 # apt's own field syntax
  apt-get indextargets --format '$(REPO_URI)' "Release: $1" | sort -u | head -n 1
}
archive=$(mirror "$host_release")
security=$(mirror "$host_release-security")
if [ -z "$archive" ]; then
  echo "fresh-root: the machine's apt has no Debian archive for $host_release" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zel-fresh-root.XXXXXX")
root=$work/root
# shellcheck disable=SC2317,SC2329 # reached through the EXIT trap below
finish() {
  # unshare ignores TERM while it waits; its death kills everything inside.
  [ -z "${namespaces:-}" ] || { kill -KILL "$namespaces" 2>/dev/null || true; wait "$namespaces" || true; }
  # What the root fetched stays for the next root of the run.
  if [ -n "$debs" ] && [ -d "$root/$archives" ]; then
    find "$root/$archives" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$debs" {} +
  fi
  rm -rf --one-file-system "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# entry URI SUITES: one deb822 entry of the root's sources.
entry() {
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$1" "$2"
  printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
}
# Unstable has no updates or security suites.
case $release in
  sid | unstable) entry "$archive" "$release" ;;
  *) entry "$archive" "$release $release-updates"
     [ -z "$security" ] || entry "$security" "$release-security" ;;
esac >"$work/debian.sources"

bootstrap=(--variant=minbase "--include=git,ca-certificates")
# The machine's apt settings for reaching its mirror and for checking the
# dates of its indexes hold in the root too: a machine whose mirror is older
# than its clock turns those checks off.
for option in Acquire::http::Proxy Acquire::https::Proxy Acquire::Check-Valid-Until Acquire::Check-Date; do
  value=
  eval "$(apt-config shell value "$option")"
  [ -z "$value" ] || bootstrap+=("--aptopt=$option \"$value\"")
done
# The cross build's host: an amd64 root that knows arm64 packages, with the
# emulator the handler is registered from.
case $arch in
  arm64) bootstrap+=("--architectures=amd64,arm64" --include=qemu-user-static) ;;
  i386) bootstrap+=("--architectures=i386") ;;
esac
if [ -n "$debs" ]; then
  mkdir -p "$debs"
  export ZEL_DEB_CACHE=$debs
  # shellcheck disable=SC2016 # mmdebstrap's hook shell expands them
  bootstrap+=(--skip=essential/unlink --skip=cleanup/apt/cache
    --setup-hook='mkdir -p "$1/var/cache/apt/archives" &&
      find "$ZEL_DEB_CACHE" -maxdepth 1 -name "*.deb" -exec cp -l -t "$1/var/cache/apt/archives" {} +')
fi

echo "fresh-root: $release $arch in $root, from $(git -C "$top" rev-parse --short HEAD)"
run_start=$SECONDS
# In a mount namespace of its own, so that none of its mounts can outlive it.
step "mmdebstrap $release" \
  unshare --mount --propagation private -- mmdebstrap "${bootstrap[@]}" "$release" "$root" "$work/debian.sources"
step "git clone" git clone --quiet --no-hardlinks "$top" "$root/root/zel-srv-locator"

# The user namespace gets its id map from here, outside it: as root of the
# machine, it may map the whole range onto itself.
mkfifo "$work/mapped"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --user --mount --pid --fork --kill-child -- \
  bash -c 'read -r _ <"$1"; shift; exec "$@"' - "$work/mapped" bash "$0" --inside "$root" "$arch" &
namespaces=$!
# Until unshare has made the user namespace, or has failed.
while kill -0 "$namespaces" 2>/dev/null &&
  [ "$(readlink "/proc/$namespaces/ns/user")" = "$(readlink /proc/self/ns/user)" ]; do
  sleep 0.1
done
echo '0 0 65536' >"/proc/$namespaces/uid_map"
echo '0 0 65536' >"/proc/$namespaces/gid_map"
echo >"$work/mapped"
rc=0
wait "$namespaces" || rc=$?
namespaces=
took=$((SECONDS - run_start))
printf 'fresh-root: %s %s: %s in %dm%02ds\n' "$release" "$arch" "$([ "$rc" -eq 0 ] && echo ok || echo FAILED)" \
  $((took / 60)) $((took % 60))
exit "$rc"
