#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests of build folder DIR as test preset PRESET of
# CMakePresets.json says (environment, filters, output), and writes their
# JUnit report to DIR/PRESET.junit.xml. A test preset runs in its configure
# preset's folder, and ctest 3.25 takes that folder over --test-dir once it
# exists; so the run goes through a scratch presets file that includes the
# project's and puts the preset's configure folder at DIR.
#
# usage: scripts/ctest-preset.sh PRESET DIR [CTEST_ARG...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: scripts/ctest-preset.sh PRESET DIR [CTEST_ARG...]" >&2; exit 2; }
preset=$1
dir=$(cd "$2" && pwd)
shift 2

scratch=$(mktemp -d /tmp/zel-presets.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/CMakePresets.json" <<JSON
{
  "version": 6,
  "include": ["$PWD/CMakePresets.json"],
  "configurePresets": [{"name": "in-dir", "inherits": "plain", "binaryDir": "$dir"}],
  "testPresets": [{"name": "in-dir", "inherits": "$preset", "configurePreset": "in-dir"}]
}
JSON
cd "$scratch"
ctest --preset in-dir --no-tests=error --output-junit "$preset.junit.xml" "$@"
