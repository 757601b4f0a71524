#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kinit end to end against the loopback KDC of tests/e2e/harness.sh, RUNS times for
# each of three ways of finding the KDC:
#   plugin     the plug-in answers from its per-realm cache file (no agent
#              session), krb5.conf's "kdc =" line is never reached;
#   declining  the plug-in folder holds only testing/declining_locator.so, which
#              is loaded and asked and declines: what any plug-in costs;
#   krb5conf   the plug-in folder is empty; the "kdc =" line finds the KDC.
# The kinds take turns, each in turn first, so that drift on a busy machine
# falls on all of them. Prints the medians, their ratios to krb5conf, and
# the median of the ratios within each round.
#
# usage: bench/kinit_timing.sh [BUILD] [RUNS]
# BUILD is the build folder (default: $ZEL_BUILD_DIR, else build/ of this tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

if [ -z "${ZEL_E2E_DIR:-}" ]; then
  build=$(cd "${1:-${ZEL_BUILD_DIR:-$root/build}}" && pwd)
  exec bash "$root/tests/e2e/harness.sh" --build "$build" --client-kdc 127.0.0.1 --timeout 900 \
    -- bash "$0" "$build" "${2:-500}"
fi

# Inside the harness from here on: the KDC runs, krb5.conf names it, and the
# plug-in folder holds a copy of the plug-in.
build=$1 runs=$2
# shellcheck source=../tests/e2e/scenarios/checks.sh
source "$root/tests/e2e/scenarios/checks.sh"
write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"

# Plug-ins are renamed in and out on the folder's own tmpfs, never through
# the bind mount (a rename cannot cross it).
folder=$ZEL_NS_ROOT/plugins
parked=$ZEL_NS_ROOT/parked
mkdir "$parked"
mv "$folder/zel_srv_locator.so" "$parked/plugin.so"
cp "$build/testing/declining_locator.so" "$parked/declining.so"
use() {
  local loaded
  for loaded in "$folder"/*.so; do
    [ -e "$loaded" ] && mv "$loaded" "$parked/$(basename "$loaded")"
  done
  [ "$1" = krb5conf ] || mv "$parked/$1.so" "$folder/$1.so"
}

kinit_once() { printf '%s\n' "$ZEL_E2E_PASSWORD" | kinit "$ZEL_E2E_PRINCIPAL" >/dev/null; }

# Proof that the plug-in runs find the KDC through the plug-in: with
# krb5.conf naming a port where nothing listens, only it can lead there.
sed 's/kdc = 127\.0\.0\.1$/kdc = 127.0.0.1:9/' "$KRB5_CONFIG" >"$ZEL_E2E_DIR/dead-kdc.conf"
use plugin
KRB5_CONFIG=$ZEL_E2E_DIR/dead-kdc.conf kinit_once ||
  { echo "kinit_timing: kinit did not find the KDC through the plug-in" >&2; exit 1; }
grep -q '^zelSessionOpen' "$QUOR_STANDIN_RECORD" ||
  { echo "kinit_timing: the plug-in was not loaded" >&2; exit 1; }
for kind in declining krb5conf; do
  use "$kind"
  if KRB5_CONFIG=$ZEL_E2E_DIR/dead-kdc.conf kinit_once 2>/dev/null; then
    echo "kinit_timing: $kind found the KDC without krb5.conf" >&2
    exit 1
  fi
  kinit_once || { echo "kinit_timing: $kind did not find the KDC through krb5.conf" >&2; exit 1; }
done
# The stand-in appends every call to its record; timing leaves that out.
unset QUOR_STANDIN_RECORD

# Microseconds of one kinit.
timed_kinit() {
  local start=$EPOCHREALTIME
  kinit_once
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

kinds=(plugin declining krb5conf)
for kind in "${kinds[@]}"; do : >"$ZEL_E2E_DIR/$kind.us"; done
for i in $(seq "$runs"); do
  for k in 0 1 2; do
    kind=${kinds[$(((i + k) % 3))]}
    use "$kind"
    timed_kinit >>"$ZEL_E2E_DIR/$kind.us"
  done
done

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
base=$(median <"$ZEL_E2E_DIR/krb5conf.us")
printf 'kinit, %d runs of each kind, interleaved (microseconds)\n' "$runs"
printf '%-36s %8s %8s %15s %15s\n' "" median fastest "median ratio" "paired ratio"
for kind in "${kinds[@]}"; do
  case $kind in
    plugin) label="KDC found through the plug-in" ;;
    declining) label="declining plug-in, then krb5.conf" ;;
    krb5conf) label="KDC found through krb5.conf" ;;
  esac
  # Runs of one round are neighbours in time: their ratio cancels drift.
  paired=$(paste "$ZEL_E2E_DIR/$kind.us" "$ZEL_E2E_DIR/krb5conf.us" |
    awk '{ printf "%.6f\n", $1 / $2 }' | median)
  m=$(median <"$ZEL_E2E_DIR/$kind.us")
  awk -v l="$label" -v m="$m" -v f="$(sort -n "$ZEL_E2E_DIR/$kind.us" | head -1)" -v b="$base" \
    -v p="$paired" 'BEGIN { printf "%-36s %8.0f %8d %15.3f %15.3f\n", l, m, f, m / b, p }'
done
