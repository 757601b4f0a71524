#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Inside the agent's own process the plug-in declines at set-up, and the
# library falls back to the "kdc =" line that only this scenario's krb5.conf
# has. The per-realm file would send a consulted plug-in nowhere.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

grep -qE '^ +kdc = 127\.0\.0\.1$' "$KRB5_CONFIG" || fail "krb5.conf has no kdc line"
agent_says "self 1" "status * 0" "addr * 127.0.0.1 88 dgram"
write_cache_file "$realm_file" "KDC:no-such-kdc.invalid,"
expect_kinit_works "$ZEL_E2E_PASSWORD" "kinit through krb5.conf"
expect_call '^zelIsSelfTolvanex -> 1$' "the agent's own process recognised"
expect_no_call '^zel(SessionOpen|SessionClose|LocateService)' "plug-in went on after declining"
