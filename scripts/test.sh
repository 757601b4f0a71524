#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite from a fresh clone: installs what is missing, lints,
# builds, and runs every test, then the sanitizer builds and bounded fuzz
# runs.
# ZEL_JOBS sets how many builds and tests run at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/lint.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "${ZEL_JOBS:-$(nproc)}"
bash scripts/test-hardening.sh
