#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The runner on a root without the paths it binds over, as on a fresh Debian
# root built with debootstrap: /etc/hosts, /etc/resolv.conf and the Kerberos
# plug-in folder are hidden in an outer private mount namespace. Inside the
# runner they must exist and hold what was bound; outside, once it is done,
# they must still be missing: nothing was made on the root itself.
#
# usage: missing_mount_points_test.sh RUNNER HOSTS_FILE
set -euo pipefail

runner=$1 hosts=$2
# Below a folder of its own, so that hiding it hides nothing else.
plugin_target=/usr/lib/zel-missing-mount-point/plugins

if [ -z "${ZEL_OUTER_NS:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: hiding /etc/hosts in an outer mount namespace needs root"
    exit 77
  fi
  ZEL_OUTER_NS=1 exec unshare --mount -- "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A copy of /etc without the two files, on a tmpfs: an overlay here would
# leave the runner's own overlay of /etc one layer too deep on a root that
# is itself an overlay.
mount --make-rprivate /
copy=$(mktemp -d)
mount -t tmpfs tmpfs "$copy"
cp -a /etc/. "$copy"
rm -f "$copy/hosts" "$copy/resolv.conf"
mount --bind "$copy" /etc
if [ -e /etc/hosts ] || [ -e /etc/resolv.conf ]; then fail "could not hide /etc/hosts"; fi
[ ! -e "$plugin_target" ] || fail "$plugin_target exists on this machine"

plugins=$(mktemp -d)
echo plug-in >"$plugins/marker"
# shellcheck disable=SC2016 # the inner shell expands $1
inside=$("$runner" --hosts "$hosts" --plugin-dir "$plugins:$plugin_target" -- \
  sh -c 'cat /etc/hosts; cat /etc/resolv.conf; cat "$1/marker"' sh "$plugin_target") ||
  fail "the runner failed on a root without /etc/hosts"
rm -r "$plugins"

grep -qxF "$(head -n 1 "$hosts")" <<<"$inside" || fail "/etc/hosts inside is not $hosts: $inside"
grep -qx 'nameserver 127.0.0.1' <<<"$inside" || fail "/etc/resolv.conf inside is not loopback"
grep -qx 'plug-in' <<<"$inside" || fail "the plug-in folder was not bound"
if [ -e /etc/hosts ] || [ -e /etc/resolv.conf ]; then fail "the runner made files in /etc"; fi
[ ! -e "$plugin_target" ] || fail "the runner made $plugin_target"
echo "the runner binds over missing paths inside its namespace only"
