#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages build byte for byte the same under reprotest's default
# variations, without sudo: a control build against one with the build
# path, environment, locales, time zone, umask, number of CPUs, clock
# (faketime), directory order (disorderfs), kernel personality, host and
# domain names (unshare -r, a user namespace that maps only root), home
# folder, PATH and ASLR all varied. One default variation cannot run here:
# user_group builds as another user through sudo, from a list of users
# reprotest must be given, and this test uses no sudo; it is left out by name
# so that reprotest does not leave it out by itself. Where no user namespace
# can be made, domain_host is left out as well, and the test says so.
# Both builds leave the unit tests out (nocheck): they write nothing into a
# package, whose bytes are the same with and without them, and
# package.deb already builds with them.
#
# usage: reprotest_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
for tool in reprotest faketime disorderfs diffoscope dpkg-buildpackage; do
  command -v "$tool" >/dev/null ||
    { echo "no $tool: scripts/install-deps.sh installs it" >&2; exit 1; }
done
work=$(mktemp -d /tmp/zel-reprotest.XXXXXX)
trap 'rm -rf "$work"' EXIT

# shellcheck source=copy_clean_tree.sh
source "$(dirname "$0")/copy_clean_tree.sh"
copy_clean_tree "$source_dir" "$work/src"

echo "reprotest: default variations but user_group (needs sudo and a list of users)"
left_out=(--vary=-user_group)
# domain_host builds inside a new user namespace, which a chroot (such as a
# fresh root of scripts/fresh-root.sh) cannot make: there it is left out
# too, and said so.
if ! why=$(unshare -r true 2>&1); then
  echo "reprotest: domain_host left out too: no user namespace can be made here: $why"
  left_out+=(--vary=-domain_host)
fi
# The control build runs on one CPU unless told otherwise.
status=0
without_tests='_.str_replace.build_command("dpkg-buildpackage", "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck")'
(cd "$work/src" && reprotest "${left_out[@]}" --min-cpus="${ZEL_JOBS:-$(nproc)}" \
  --auto-preset-expr="$without_tests" . -- null) \
  >"$work/reprotest.log" 2>&1 || status=$?
# What reprotest concluded; on a difference, diffoscope's report too.
sed -n '/^=\{3,\}$/,$p' "$work/reprotest.log"
if [ "$status" -ne 0 ] || ! grep -q '^No differences in ' "$work/reprotest.log"; then
  echo "FAIL: reprotest, exit $status; the end of its log:" >&2
  tail -n 60 "$work/reprotest.log" >&2
  exit 1
fi
