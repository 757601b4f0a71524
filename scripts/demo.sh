#!/usr/bin/env bash
# The main job: build the plug-in and show its outward face.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
readelf -d build/locator/zel_srv_locator.so
nm -D --defined-only build/locator/zel_srv_locator.so
