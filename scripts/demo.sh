#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main job: build everything, then show a real kinit, klist and kpasswd
# finding a loopback KDC through the plug-in alone, in a private namespace
# that is gone when the demo ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZEL_BUILD_DIR:-build}

if ! bash scripts/install-deps.sh; then
  echo "demo: the packages it needs are missing (see above); run as root on Debian 12 or 13" >&2
  exit 1
fi
echo "== Building into $build_dir/"
build_log=$(mktemp /tmp/zel-demo-build.XXXXXX)
trap 'rm -f "$build_log"' EXIT
ZEL_BUILD_DIR=$build_dir bash scripts/build.sh >"$build_log" 2>&1 ||
  { cat "$build_log" >&2; echo "demo: the build failed" >&2; exit 1; }

status=0
bash tests/e2e/harness.sh --build "$build_dir" -- bash tests/e2e/demo/walkthrough.sh || status=$?
case $status in
  0) echo
     echo "== Cleaned up: the KDC, kadmind, the realm's files and the namespace are gone;"
     echo "   nothing on this machine changed apart from $build_dir/." ;;
  77) echo "demo: cannot run here: it needs private mount, network and process namespaces" >&2
      echo "      (root, or unprivileged user namespaces allowed by the kernel)" >&2 ;;
  *) echo "demo: the walkthrough failed (status $status)" >&2 ;;
esac
exit $status
