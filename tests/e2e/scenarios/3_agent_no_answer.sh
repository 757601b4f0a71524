#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The agent has a session but no answer (status 1): the per-realm cache file
# serves kinit and kpasswd as if there were no agent.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

agent_says "status * 1"
write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"
expect_kinit_works "$ZEL_E2E_PASSWORD" "kinit after the agent's non-answer"
expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 2 0 2 list-in=null -> 1 entries=0$" \
  "the KDC asked of the agent"
forget_calls
expect_password_change "password change after the agent's non-answer"
expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 3 0 2 list-in=null -> 1 entries=0$" \
  "the password-change service asked of the agent"
