#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The per-realm file names a host that does not resolve: kinit fails with the
# plug-in's error before any request is sent, although the domain files would
# name a working KDC.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

write_cache_file "$realm_file" "$(realm_entries no-such-kdc.invalid)"
write_cache_file "$domain_file" "$ZEL_E2E_REALM"
write_cache_file "$domain_controller_file" "127.0.0.1"
kinit_with "$ZEL_E2E_PASSWORD"
expect_status 1 "kinit with an unresolvable KDC"
# The library's message for KRB5KDC_ERR_SERVER_NOMATCH.
expect_output "Requested server and ticket don't match" "kinit with an unresolvable KDC"
expect_no_ticket "kinit with an unresolvable KDC"
! grep -q AS_REQ "$ZEL_E2E_DIR/kdc.log" || fail "the KDC was asked all the same"
