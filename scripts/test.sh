#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite from a fresh clone: installs what is missing, lints,
# builds, and runs every test, then the sanitizer builds and bounded fuzz
# runs.
# ZEL_JOBS sets how many builds and tests run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp /tmp/zel-test.XXXXXX)
trap 'rm -f "$log"' EXIT
# A stage's output goes to the terminal and to the log the summary reads.
stage() { "$@" 2>&1 | tee -a "$log"; }

bash scripts/install-deps.sh
stage bash scripts/lint.sh
bash scripts/build.sh
stage ctest --test-dir build --output-on-failure -j "${ZEL_JOBS:-$(nproc)}"
stage bash scripts/test-hardening.sh

# What ran, in one line, and the totals in the form test runners read.
runs=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2 \1/p' "$log")
fuzz_targets=$(grep -cE '^[0-9]+/[0-9]+ Test +#[0-9]+: fuzz\..* Passed' "$log" || true)
binaries=$(sed -n 's/^-- valgrind: \([0-9]*\) test binaries clean$/\1/p' "$log")
read -r total failed < <(awk '{ total += $1; failed += $2 } END { print total + 0, failed + 0 }' <<<"$runs")
echo
echo "ran: lint clean; ctest runs of $(awk '{ print $1 }' <<<"$runs" | paste -sd+ -) tests" \
  "(plain, ASan+UBSan, TSan); valgrind on ${binaries:-0} test binaries; $fuzz_targets bounded fuzz targets"
echo "summary: $((total - failed + fuzz_targets)) passed, $failed failed"
