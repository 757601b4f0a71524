#!/usr/bin/env bash
# Heimdal as a second host: heimdal_kinit, with plugin_dir in its own
# krb5.conf, gets a ticket from the loopback KDC through the plug-in, from
# the per-realm file (scenario 2) or the domain files (scenario 5). With an
# empty plug-in folder the same run must find no KDC, which shows that only
# the plug-in knew where it was.
#
# usage: heimdal_host.sh HEIMDAL_KINIT realm-file|domain-controller
source "$(dirname "$0")/../scenarios/checks.sh"

heimdal_kinit=$1
case ${2:-} in
  realm-file) write_cache_file "$realm_file" "KDC:127.0.0.1,KPASSWD:127.0.0.1," ;;
  domain-controller)
    write_cache_file "$cache_dir/kset.domain" "$(tr '[:upper:]' '[:lower:]' <<<"$ZEL_E2E_REALM")"
    write_cache_file "$cache_dir/kset.domaincontroller" "127.0.0.1"
    ;;
  *) echo "usage: $0 HEIMDAL_KINIT realm-file|domain-controller" >&2; exit 2 ;;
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

heimdal_kinit_with() {
  kdestroy -q 2>/dev/null || true
  heimdal_conf "$1" >"$ZEL_E2E_DIR/heimdal.conf"
  run_with_input "$ZEL_E2E_PASSWORD"$'\n' \
    env KRB5_CONFIG="$ZEL_E2E_DIR/heimdal.conf" "$heimdal_kinit" "$ZEL_E2E_PRINCIPAL"
}

mkdir "$ZEL_E2E_DIR/no-plugins"
heimdal_kinit_with "$ZEL_E2E_DIR/no-plugins"
expect_status 1 "Heimdal without the plug-in"
expect_output "unable to reach any KDC in realm $ZEL_E2E_REALM" "Heimdal without the plug-in"
expect_no_ticket "Heimdal without the plug-in"

forget_calls
heimdal_kinit_with "$ZEL_E2E_PLUGIN_DIR"
expect_status 0 "Heimdal through the plug-in"
# The ticket is read back with MIT's klist: the file cache format is shared.
expect_ticket "Heimdal through the plug-in"
expect_call '^zelSessionOpen 1 21 -> null$' "Heimdal set up the plug-in"
