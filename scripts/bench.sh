#!/usr/bin/env bash
# Builds the project and runs the benchmarks described in BENCHMARKS.md:
# every lookup path against its floor with heap counts and thread scaling,
# then instructions and system calls per lookup. Extra arguments go to the
# benchmark program (Google Benchmark flags). Needs root or user namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${BUILD_DIR:-build}

echo "cores: $(nproc)   load: $(cut -d' ' -f1-3 /proc/loadavg)"
tests/namespace/run_in_namespace.sh --agent-lib "$PWD/$build/agent_standin/lib64" -- \
  "$build/bench/locator_bench" "$@"
echo
bash bench/instructions.sh "$build"
