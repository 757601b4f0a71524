#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The agent answers with 127.0.0.1 and no cache file exists: the agent's
# list alone leads kinit to the KDC.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

agent_says "status * 0" "addr 2 127.0.0.1 88 dgram" "addr 2 127.0.0.1 88 stream"
expect_kinit_works "$ZEL_E2E_PASSWORD" "kinit through the agent"
expect_call '^zelSessionOpen 1 21 -> 0x' "session opened"
# The library asks with AF_UNSPEC and SOCK_DGRAM first; the agent takes the
# family before the socket type.
expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 2 0 2 list-in=null -> 0 entries=2$" \
  "the KDC asked of the agent"
expect_call '^zelSessionClose 0x' "session closed"
[ -z "$(ls -A "$cache_dir")" ] || fail "cache files appeared"
