#!/usr/bin/env bash
# The whole test suite from a fresh clone: installs what is missing, builds,
# and runs every test, then the sanitizer builds and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/test-hardening.sh
