#!/usr/bin/env bash
# Sanitizer builds and bounded fuzz runs; filled in by the hardening work.
set -euo pipefail
