#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project and runs the benchmarks described in BENCHMARKS.md:
#   1. every lookup path through the loaded plug-in against its floor, heap
#      calls per lookup, thread scaling (bench/locator_bench);
#   2. the tables that lead BENCHMARKS.md, written into this platform's block
#      there (bench/write_tables.sh): instructions, system calls and heap
#      calls per lookup, and the ratios to the floors, in instructions and as
#      the median time over nine processes;
#   3. where thread scaling stops (bench/scaling_profile.sh, needs perf);
#   4. kinit through the plug-in against kinit through krb5.conf
#      (bench/kinit_timing.sh).
# Extra arguments go to the benchmark program (Google Benchmark flags).
# Needs root: the private namespaces and the loopback KDC.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench
bash scripts/build.sh
build=${ZEL_BUILD_DIR:-build}

# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build/layout_facts.env"

echo "cores: $(nproc)   load average: $(cut -d' ' -f1-3 /proc/loadavg)"
testing/run_in_namespace.sh --layout "$build/layout_facts.env" \
  --agent-lib "$PWD/$build/$ZEL_LAYOUT_STANDIN_DIR:$ZEL_LAYOUT_AGENT_LIBDIR" -- \
  "$build/bench/locator_bench" "$@"
echo
bash bench/write_tables.sh --rounds 9 "$build"
echo
bash bench/scaling_profile.sh "$build"
echo
bash bench/kinit_timing.sh "$build"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
