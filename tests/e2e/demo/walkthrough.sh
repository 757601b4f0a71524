#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demo's visible part, run inside tests/e2e/harness.sh: no agent session, a
# per-realm cache file, and the real kinit, klist and kpasswd finding the
# loopback KDC through the plug-in alone.
# shellcheck source=../scenarios/checks.sh
source "$(dirname "$0")/../scenarios/checks.sh"

say() { printf '\n== %s\n' "$*"; }
show() { sed 's/^/   | /'; }

say "A throwaway realm $ZEL_E2E_REALM: krb5kdc and kadmind on 127.0.0.1, in a private namespace"
echo "   The client's krb5.conf names no KDC for the realm and DNS look-ups are off:"
show <"$KRB5_CONFIG"
echo "   The Kerberos library's plug-in folder $ZEL_E2E_PLUGIN_DIR holds: $(ls "$ZEL_E2E_PLUGIN_DIR")"

say "No agent session; the agent's per-realm cache file names the servers"
echo "   ($cache_dir is a private empty folder inside the namespace)"
agent_says "session none"
write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"
echo "   $realm_file ($(stat -c '%U, mode %a, %h link' "$realm_file")):"
show <<<"$(cat "$realm_file")"

say "kinit $ZEL_E2E_PRINCIPAL (password on standard input)"
kdestroy -q 2>/dev/null || true
status=0
printf '%s\n' "$ZEL_E2E_PASSWORD" |
  KRB5_TRACE=$ZEL_E2E_DIR/kinit.trace kinit "$ZEL_E2E_PRINCIPAL" 2>&1 | show || status=$?
expect_status 0 "kinit"
echo "   The library sent its request where the plug-in pointed it:"
grep -E 'request to (dgram|stream) ' "$ZEL_E2E_DIR/kinit.trace" | sed 's/^\[[0-9]*\] [0-9.]*: //' | show

say "klist"
klist | show

say "kpasswd: the password-change service, port 464, from the same file's KPASSWD entry"
new=changed-Secret-2
kpasswd_from_to "$ZEL_E2E_PASSWORD" "$new"
show <<<"$output"
expect_status 0 "kpasswd"
grep -E 'request to (dgram|stream) ' "$ZEL_E2E_DIR/kpasswd.trace" | sed 's/^\[[0-9]*\] [0-9.]*: //' | show
expect_kinit_works "$new" "kinit with the new password"
echo "   kinit with the new password: ticket for $(klist | sed -n 's/^Default principal: //p')"

say "What the plug-in asked the agent's client library (the stand-in's record)"
sort "$QUOR_STANDIN_RECORD" | uniq -c | show

cat <<SUMMARY

== What happened
   The Kerberos library loaded zel_srv_locator.so from its plug-in folder for
   every kinit and kpasswd. The plug-in found no agent session (zelSessionOpen
   gave null), so it read $realm_file,
   took the KDC: entry (127.0.0.1, port 88) for kinit and the KPASSWD: entry
   (127.0.0.1, port 464) for kpasswd, and handed those addresses to the
   library, which knew of no KDC for $ZEL_E2E_REALM by itself.
SUMMARY
