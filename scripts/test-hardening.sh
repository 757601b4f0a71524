#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hardening runs, after the plain build's own tests (scripts/test.sh):
#   1. the whole unit and plug-in suite under AddressSanitizer and
#      UndefinedBehaviorSanitizer (the end-to-end and package runs leave
#      themselves out: they load the plug-in into the system's unsanitized
#      Kerberos tools);
#   2. every test binary of the plain build under valgrind memcheck;
#   3. the concurrency tests under ThreadSanitizer;
#   4. a bounded run of each libFuzzer target from its seed corpus.
# Any sanitizer report, memcheck error or fuzzer finding fails the run.
#
# PLAIN_BUILD names the plain build (default build); the sanitizer builds go
# to ${HARDENING_BUILD_PREFIX:-build}-asan, -tsan and -fuzz; ZEL_JOBS sets
# how many jobs run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
plain=${PLAIN_BUILD:-build}
prefix=${HARDENING_BUILD_PREFIX:-build}
jobs=${ZEL_JOBS:-$(nproc)}

step() { printf '\n=== %s\n' "$*"; }

# The same options as the sanitized test presets in CMakePresets.json. The
# script runs ctest in each build folder itself: a test preset would look in
# the preset's own folder, not in the one given here.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_ctest() { ctest --test-dir "$@" --output-on-failure --no-tests=error; }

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
configure_and_build asan "$prefix-asan"
run_ctest "$prefix-asan" -j "$jobs" -LE '^(e2e|fuzz)$'

step "valgrind memcheck: every test binary of $plain"
cmake -DBUILD_DIR="$plain" -DEXCLUDE_LABELS="e2e;fuzz" -P tests/hardening/valgrind_suite.cmake

step "ThreadSanitizer: concurrency tests"
configure_and_build tsan "$prefix-tsan"
run_ctest "$prefix-tsan" -j "$jobs" -L '^concurrency$'

step "libFuzzer: bounded runs"
configure_and_build fuzz "$prefix-fuzz" fuzz_targets
fuzz_log=$prefix-fuzz/fuzz-runs.log
if ! run_ctest "$prefix-fuzz" -j 2 -L '^fuzz$' -V >"$fuzz_log" 2>&1; then
  cat "$fuzz_log"
  exit 1
fi
# Each target's executions, for the log.
grep -E '^[0-9]+: (#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs)|Test +#' "$fuzz_log"
