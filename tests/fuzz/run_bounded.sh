#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One bounded libFuzzer run: SCRATCH SEEDS COMMAND...
# COMMAND is the fuzzer with its options, behind the namespace runner when it
# needs one. The script empties SCRATCH and hands it to the fuzzer as the
# folder for new inputs and crash files, followed by the committed SEEDS, so
# that the seeds are never written to. libFuzzer's own exit status fails the
# run on any crash, leak or sanitizer report.
set -euo pipefail
scratch=$1 seeds=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$@" -artifact_prefix="$scratch/" "$scratch" "$seeds"
