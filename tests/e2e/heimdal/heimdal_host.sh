#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Heimdal as a second host: heimdal_client, with plugin_dir in its own
# krb5.conf, gets a ticket from the loopback KDC and changes the password
# through the plug-in, from the per-realm file (scenario 2), the domain files
# (scenario 5) or the agent (scenario 1, where the call record shows that
# Heimdal asks with address family 0 and socket type 0). With an empty plug-in folder the same kinit must find
# no KDC, which shows that only the plug-in knew where it was.
#
# A cross build's emulator command, given last, runs heimdal_client.
#
# usage: heimdal_host.sh HEIMDAL_CLIENT realm-file|domain-controller|agent [EMULATOR_WORD...]
# shellcheck source=../scenarios/checks.sh
source "$(dirname "$0")/../scenarios/checks.sh"

heimdal_client=$1
emulator=("${@:3}")
case ${2:-} in
  realm-file) write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)" ;;
  domain-controller)
    write_cache_file "$domain_file" "$lowered_realm"
    write_cache_file "$domain_controller_file" "127.0.0.1"
    ;;
  agent)
    agent_says "status * 0" "addr 2 127.0.0.1 88 dgram" "addr 2 127.0.0.1 88 stream" \
      "addr 3 127.0.0.1 464 dgram" "addr 3 127.0.0.1 464 stream"
    ;;
  *) echo "usage: $0 HEIMDAL_CLIENT realm-file|domain-controller|agent" >&2; exit 2 ;;
esac

# Heimdal's krb5.conf: no KDC for the realm, no DNS, plug-ins from a folder.
heimdal_conf() {
  cat <<CONF
[libdefaults]
 default_realm = $ZEL_E2E_REALM
 plugin_dir = $1
 dns_lookup_kdc = no
 dns_lookup_realm = no

[realms]
 $ZEL_E2E_REALM = {
 }
CONF
}

# Runs heimdal_client with the given standard input and plug-in folder.
heimdal_run() {
  heimdal_conf "$3" >"$ZEL_E2E_DIR/heimdal.conf"
  run_with_input "$2" \
    env KRB5_CONFIG="$ZEL_E2E_DIR/heimdal.conf" "${emulator[@]}" "$heimdal_client" "$1" "$ZEL_E2E_PRINCIPAL"
}

mkdir "$ZEL_E2E_DIR/no-plugins"
kdestroy -q 2>/dev/null || true
heimdal_run kinit "$ZEL_E2E_PASSWORD"$'\n' "$ZEL_E2E_DIR/no-plugins"
expect_status 1 "Heimdal without the plug-in"
expect_output "unable to reach any KDC in realm $ZEL_E2E_REALM" "Heimdal without the plug-in"
expect_no_ticket "Heimdal without the plug-in"

forget_calls
heimdal_run kinit "$ZEL_E2E_PASSWORD"$'\n' "$ZEL_E2E_PLUGIN_DIR"
expect_status 0 "Heimdal's kinit through the plug-in"
# The ticket is read back with MIT's klist: the file cache format is shared.
expect_ticket "Heimdal's kinit through the plug-in"
if [ "$2" = agent ]; then
  expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 2 0 0 list-in=null -> 0 entries=2$" \
    "Heimdal asked the agent for the KDC"
else
  expect_call '^zelSessionOpen 1 21 -> null$' "Heimdal set up the plug-in"
fi

new=changed-Secret-3
heimdal_run kpasswd "$ZEL_E2E_PASSWORD"$'\n'"$new"$'\n' "$ZEL_E2E_PLUGIN_DIR"
expect_status 0 "Heimdal's password change through the plug-in"
grep -qF "chpw request from 127.0.0.1 for $ZEL_E2E_PRINCIPAL: success" "$ZEL_E2E_DIR/kadmind.log" ||
  fail "kadmind saw no password change"
[ "$2" != agent ] || expect_call "^zelLocateService 0x[0-9a-f]+ $ZEL_E2E_REALM 3 0 0 " \
  "Heimdal asked the agent for the password-change service"
expect_kinit_works "$new" "MIT's kinit with the password Heimdal set"
