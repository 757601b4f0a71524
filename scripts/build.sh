#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds the project into build/ (or the folder in
# ZEL_BUILD_DIR), with ZEL_JOBS jobs (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j "${ZEL_JOBS:-$(nproc)}"
