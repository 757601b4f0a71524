#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No per-realm file; the domain file names the realm in lower case and the
# domain-controller file names the host, which serves both the KDC and the
# password-change service.
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

write_cache_file "$domain_file" "$lowered_realm"
write_cache_file "$domain_controller_file" "127.0.0.1"
expect_kinit_works "$ZEL_E2E_PASSWORD" "kinit through the domain controller"
expect_password_change "password change through the domain controller"
expect_no_call '^zelLocateService' "agent asked without a session"
