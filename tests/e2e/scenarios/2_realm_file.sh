#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No agent session; the per-realm cache file names both servers: kinit,
# kpasswd and a kinit with the new password all go through the fallback.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

agent_says "session none"
write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"
expect_kinit_works "$ZEL_E2E_PASSWORD" "kinit through the per-realm file"
expect_password_change "password change through the per-realm file"
expect_call '^zelSessionOpen 1 21 -> null$' "session attempted"
expect_call '^zelSessionClose null$' "null session closed"
expect_no_call '^zelLocateService' "agent asked without a session"
