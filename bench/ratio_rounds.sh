#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each cache-file path against its floor in time, for one or more builds of
# the plug-in side by side: ROUNDS rounds, each one process per plug-in (the
# order turning from round to round), pinned to the same cores. Within a
# process the repetitions of a case and its floor are interleaved, and the
# ratio of their medians is that process's figure; a process's memory layout
# alone moves it by a point or two, so what counts is the median of those
# ratios over the processes, printed with their range.
#
# usage: bench/ratio_rounds.sh [BUILD] ROUNDS PLUGIN...
# BUILD is the harness's build folder (default: $ZEL_BUILD_DIR, else build/
# of this tree); ZEL_BENCH_CPUS the cores (default 2,3); extra Google
# Benchmark flags come in ZEL_BENCH_FLAGS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${ZEL_BUILD_DIR:-$root/build}
if [ -d "${1:-}" ]; then
  build=$1
  shift
fi
build=$(cd "$build" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 [BUILD] ROUNDS PLUGIN..." >&2; exit 2; }
rounds=$1
shift
plugins=("$@")
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build/layout_facts.env"

work=$(mktemp -d /tmp/zel-ratio-rounds.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One process: its summary's ratio of medians per case, "case ratio" a line.
one_process() {
  # Word splitting of the extra flags is wanted.
  # shellcheck disable=SC2086
  ZEL_BENCH_PLUGIN=$1 taskset -c "${ZEL_BENCH_CPUS:-2,3}" \
    "$root/testing/run_in_namespace.sh" --layout "$build/layout_facts.env" \
    --agent-lib "$build/agent_standin/lib64:$ZEL_LAYOUT_AGENT_LIBDIR" -- \
    "$build/bench/locator_bench" --benchmark_filter='^(realm_file|floor_|domain|context_|required_)' \
    ${ZEL_BENCH_FLAGS:-} 2>/dev/null |
    awk '/^Cache-file paths against their floors/ { on = 1; getline; next }
         on && NF == 0 { on = 0 }
         on { print $1, $4 }'
}

echo "cores: $(nproc)   load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 0; round < rounds; round++)); do
  for ((k = 0; k < ${#plugins[@]}; k++)); do
    # Turn the order each round, so that neither build always runs first.
    index=$(((k + round) % ${#plugins[@]}))
    one_process "${plugins[index]}" | sed "s/^/$index /" >>"$work/ratios"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-24s' case
for plugin in "${plugins[@]}"; do printf ' | %-28s' "$(basename "$(dirname "$plugin")")"; done
echo
awk '{ print $2 }' "$work/ratios" | sort -u | while read -r name; do
  printf '%-24s' "$name"
  for ((index = 0; index < ${#plugins[@]}; index++)); do
    awk -v i="$index" -v n="$name" '$1 == i && $2 == n { print $3 }' "$work/ratios" | sort -g |
      awk '{ v[NR] = $1 }
           END {
             if (NR == 0) { printf " | %-28s", "-"; exit }
             m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
             printf " | %.3f (%.3f to %.3f, %d)", m, v[1], v[NR], NR
           }'
  done
  echo
done
echo
echo "Each plug-in is named by its folder; each cell: the median of the processes'"
echo "ratios to the floor, their range and the number of processes."
