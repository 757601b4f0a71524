#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced by the scripts a fresh root runs (cross-test.sh, package-test.sh,
# coinstall-test.sh): step NAME COMMAND... prints NAME, runs COMMAND and
# prints how long it took. The scripts run with set -e, so a failing step
# ends the script, and the EXIT trap names the step that failed.
current='' started=0
trap '[ -z "$current" ] || echo "=== $current: failed after $((SECONDS - started)) s" >&2' EXIT

step() {
  current=$1 started=$SECONDS
  shift
  echo "=== $current"
  "$@"
  echo "=== $current: $((SECONDS - started)) s"
  current=''
}
