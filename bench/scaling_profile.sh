#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where thread scaling of the per-realm lookup stops: the same lookup with
# THREADS threads of one process against THREADS single-threaded processes,
# then a kernel profile of the threaded run. A resource that threads share
# and processes do not (the descriptor table of the process) shows up as the
# gap between the two and as lock time in the profile.
#
# usage: bench/scaling_profile.sh [BUILD] [THREADS]
# BUILD is the build folder (default: $ZEL_BUILD_DIR, else build/ of this tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-${ZEL_BUILD_DIR:-$root/build}}" && pwd)
cores=$(nproc)
threads=${2:-$((cores < 8 ? cores : 8))}
bench=$build/bench/locator_bench
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build/layout_facts.env"

work=$(mktemp -d /tmp/zel-scaling.XXXXXX)
trap 'rm -rf "$work"' EXIT

in_namespace() {
  "$root/testing/run_in_namespace.sh" --layout "$build/layout_facts.env" \
    --agent-lib "$build/$ZEL_LAYOUT_STANDIN_DIR:$ZEL_LAYOUT_AGENT_LIBDIR" \
    -- "$@"
}

# Median lookups per second of one benchmark, from its console line; the
# whole output when there is none.
rate_of() {
  local rate
  rate=$(awk '/_median/ { for (i = 1; i <= NF; i++) if ($i ~ /\/s$/) { print $i; exit } }' "$1")
  [ -n "$rate" ] || { cat "$1" >&2; rate="(failed)"; }
  echo "$rate"
}

flags=(--benchmark_repetitions=3 --benchmark_min_time=1)
in_namespace "$bench" "${flags[@]}" --benchmark_filter='^threads/realm_file_kdc/.*threads:1$' \
  >"$work/one" 2>&1
in_namespace "$bench" "${flags[@]}" \
  --benchmark_filter="^threads/realm_file_kdc/.*threads:$threads\$" >"$work/threads" 2>&1
# The processes share the file and its directory, but not a descriptor table.
# shellcheck disable=SC2016 # the inner shell expands its own arguments
in_namespace bash -c '
  for i in $(seq "$1"); do
    "$2" "${@:4}" --benchmark_filter="^realm_file_kdc\$" >"$3.$i" 2>&1 &
  done
  wait' _ "$threads" "$bench" "$work/process" "${flags[@]}"

echo "one thread:                     $(rate_of "$work/one") lookups"
echo "$threads threads, one process:  $(rate_of "$work/threads") lookups in all"
for i in $(seq "$threads"); do
  echo "process $i of $threads, one thread each: $(rate_of "$work/process.$i") lookups"
done

echo
echo "Profile of $threads threads: where the time goes, and who takes the hottest lock"
in_namespace perf record -q -g -o "$work/perf.data" -- "$bench" --benchmark_repetitions=1 \
  --benchmark_min_time=2 --benchmark_filter="^threads/realm_file_kdc/.*threads:$threads\$" \
  >/dev/null 2>&1
perf report -i "$work/perf.data" --no-children --sort symbol --stdio -g none \
  --percent-limit 1.5 2>/dev/null | grep '%' | sed 's/ *$//'
echo
perf report -i "$work/perf.data" --no-children --sort symbol --stdio -g folded,0,caller,count \
  --symbol-filter=queued_spin_lock_slowpath 2>/dev/null | grep -E '^[0-9].*slowpath$' |
  sed -E 's/0x[0-9a-f]+;//; s/;(entry_SYSCALL_64_after_hwframe|do_syscall_64);/;/g' | head -4
