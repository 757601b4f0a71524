#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The agent declines (status 36): the plug-in must not fall back to a good
# per-realm file, and nothing else knows the realm.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

agent_says "status * 36"
write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"
expect_kdc_not_found "kinit after the agent declined"
expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 2 0 2 list-in=null -> 36 entries=0$" \
  "the KDC asked of the agent"
