#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hardening runs, after the plain build's own tests (scripts/test.sh):
#   1. the whole unit and plug-in suite under AddressSanitizer and
#      UndefinedBehaviorSanitizer (the end-to-end and package runs leave
#      themselves out: they load the plug-in into the system's unsanitized
#      Kerberos tools);
#   2. every test program of the plain build under valgrind memcheck;
#   3. the concurrency tests under ThreadSanitizer;
#   4. a bounded run of each libFuzzer target from its seed corpus.
# Any sanitizer report, memcheck error or fuzzer finding fails the run. What
# each run selects, and with which options, is its test preset's
# (CMakePresets.json); each run writes its JUnit report to its build folder.
#
# ZEL_BUILD_DIR names the plain build (default build); the sanitizer builds go
# to $ZEL_BUILD_DIR-asan, -tsan and -fuzz; ZEL_JOBS sets how many jobs run at
# once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEL_BUILD_DIR:-build}
jobs=${ZEL_JOBS:-$(nproc)}

step() { printf '\n=== %s\n' "$*"; }

run_tests() { bash scripts/ctest-preset.sh "$@"; }

# configure_and_build PRESET DIR [TARGET...]
configure_and_build() {
  local preset=$1 dir=$2
  shift 2
  cmake --preset "$preset" -B "$dir" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "$@" >/dev/null
  else
    cmake --build "$dir" -j "$jobs" >/dev/null
  fi
}

step "AddressSanitizer + UndefinedBehaviorSanitizer: unit and plug-in suite"
configure_and_build asan "$build-asan"
run_tests asan "$build-asan" -j "$jobs"

step "valgrind memcheck: every test program of $build"
run_tests memcheck "$build" -j "$jobs"

step "ThreadSanitizer: concurrency tests"
configure_and_build tsan "$build-tsan"
run_tests tsan "$build-tsan" -j "$jobs"

step "libFuzzer: bounded runs"
configure_and_build fuzz "$build-fuzz" fuzz_targets
fuzz_log=$build-fuzz/fuzz-runs.log
if ! run_tests fuzz "$build-fuzz" -j 2 -V >"$fuzz_log" 2>&1; then
  cat "$fuzz_log"
  exit 1
fi
# Each target's executions, for the log.
grep -E '^[0-9]+: (#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs)|Test +#' "$fuzz_log"
