#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two kinits of different architectures on one machine, each with its own
# architecture's plug-in, installed by the packages, and agent stand-in: both
# find the KDC only through the plug-in, as the Kerberos library's trace and
# the stand-in's call record show. Runs inside tests/e2e/harness.sh, whose
# plug-in folder holds the installed 64-bit plug-in.
#
# usage: two_kinits.sh KINIT64 KINIT32
# shellcheck source=../scenarios/checks.sh
source "$(dirname "$0")/../scenarios/checks.sh"

agent_says "status * 0" "addr 2 127.0.0.1 88 dgram" "addr 2 127.0.0.1 88 stream"
sent="Sending initial UDP request to dgram 127.0.0.1:88"
for pair in "64:$1" "32:$2"; do
  bits=${pair%%:*} kinit=${pair#*:}
  class=$(file -L -b "$kinit")
  [[ $class == "ELF $bits-bit"* ]] || fail "$kinit is not a $bits-bit program: $class"
  forget_calls
  kdestroy -q 2>/dev/null || true
  trace=$ZEL_E2E_DIR/kinit$bits.trace
  run_with_input "$ZEL_E2E_PASSWORD"$'\n' env KRB5_TRACE="$trace" "$kinit" "$ZEL_E2E_PRINCIPAL"
  expect_status 0 "$bits-bit kinit"
  expect_ticket "$bits-bit kinit"
  expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 2 0 2 " "$bits-bit kinit asked the agent"
  line=$(grep -F -m 1 "$sent" "$trace") || fail "$bits-bit kinit: no \"$sent\" in its trace"
  echo "$bits-bit kinit ($class): $line"
done
