#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite from a fresh clone: installs what is missing, lints,
# builds, and runs every test, then the sanitizer builds, valgrind memcheck
# and bounded fuzz runs. --plain stops after the plain build's tests, for a
# small machine that has run the rest elsewhere (.ci/run's later roots).
# ZEL_BUILD_DIR names the build folder (default build); ZEL_JOBS sets how
# many builds and tests run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEL_BUILD_DIR:-build}
export ZEL_BUILD_DIR=$build
hardening=1
case ${1:-} in
  --plain) hardening='' ;;
  '') ;;
  *) echo "usage: $0 [--plain]" >&2; exit 2 ;;
esac

# Each ctest run's JUnit report (scripts/test-hardening.sh names them after
# their presets); none may be left from an earlier run.
suite_reports=("$build/plain.junit.xml")
[ -z "$hardening" ] || suite_reports+=("$build-asan/asan.junit.xml" "$build-tsan/tsan.junit.xml"
  "$build-fuzz/fuzz.junit.xml")
memcheck_report=$build/memcheck.junit.xml
rm -f "${suite_reports[@]}" "$memcheck_report"

bash scripts/install-deps.sh
bash scripts/lint.sh
bash scripts/build.sh
bash scripts/ctest-preset.sh plain "$build" -j "${ZEL_JOBS:-$(nproc)}"
[ -z "$hardening" ] || bash scripts/test-hardening.sh

# tally REPORT...: "cases passed failed skipped" over the test cases of the
# JUnit reports.
tally() {
  grep -ohE '<testcase [^>]* status="[a-z]+"' "$@" | sed -E 's/.* status="([a-z]+)"$/\1/' |
    awk '{ cases++; if ($1 == "run") passed++; else if ($1 == "fail") failed++; else skipped++ }
         END { print cases + 0, passed + 0, failed + 0, skipped + 0 }'
}
runs=()
for report in "${suite_reports[@]}"; do
  read -r cases _ < <(tally "$report")
  runs+=("$cases")
done
read -r _ passed failed skipped < <(tally "${suite_reports[@]}")
echo
if [ -z "$hardening" ]; then
  echo "ran: lint clean; ctest run of ${runs[0]} tests (plain; no sanitizer, memcheck or fuzz" \
    "runs: --plain); $skipped skipped"
  echo "summary: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi
# The memcheck run repeats the plain build's tests under valgrind: its
# failures count, its passes are the plain run's own.
read -r memcheck_cases _ memcheck_failed _ < <(tally "$memcheck_report")
echo "ran: lint clean; ctest runs of $(IFS=+; echo "${runs[*]}") tests (plain, ASan+UBSan, TSan," \
  "bounded fuzz); $memcheck_cases of the plain build's again, every test program under valgrind;" \
  "$skipped skipped"
echo "summary: $passed passed, $((failed + memcheck_failed)) failed"
