#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND against a real, throwaway Kerberos realm whose servers only the
# plug-in can find.
#
# Everything happens in private mount, network and process namespaces (see
# testing/run_in_namespace.sh): lo is the only interface, the agent
# stand-in's folder is bound over /usr/share/quellordix/lib64, /var/quellordix
# is an empty folder, and a tmpfs folder holding a copy of the built plug-in
# is bound over the Kerberos library's plug-in folder. Debian's krb5kdc (port
# 88) and kadmind (kpasswd on port 464, kadmin on 749) serve the realm on
# 127.0.0.1, in the foreground. The client krb5.conf names no KDC for the
# realm and turns DNS look-ups off. Nothing outlives the run: the temporary
# folder is on the namespace's tmpfs, and every process in the namespace is
# killed when COMMAND ends.
#
# usage: tests/e2e/harness.sh [--build DIR] [--plugin FILE|none] [--agent-lib DIR]
#                       [--client-kdc HOST] [--timeout SECONDS]
#                       -- COMMAND [ARG...]
#
#   --build DIR        build folder to take the plug-in and the stand-in from
#                      (default: $ZEL_BUILD_DIR, else build/ of this tree)
#   --plugin FILE      the plug-in to load (default: DIR/locator/zel_srv_locator.so);
#                      "none" leaves the plug-in folder empty but writable, so
#                      that COMMAND may install into it
#   --agent-lib DIR    folder holding libquor.so.0 (default: the stand-in's)
#   --client-kdc HOST  add "kdc = HOST" for the realm to the client krb5.conf,
#                      so that the library can find the KDC without the plug-in
#   --timeout SECONDS  COMMAND is killed after this long, status 124
#                      (default 120)
#
# COMMAND runs as root inside the namespaces, in the caller's working folder,
# with:
#
#   ZEL_E2E_DIR          the temporary folder (kdc.conf, krb5.conf, database,
#                        logs, ticket and replay caches); gone after the run
#   ZEL_E2E_REALM        the realm, ZEL.E2E.TEST
#   ZEL_E2E_PRINCIPAL    a principal of the realm, alice@ZEL.E2E.TEST
#   ZEL_E2E_PASSWORD     its password
#   ZEL_E2E_STATE        /var/quellordix, empty, for the cache files
#   ZEL_LAYOUT_FACTS     DIR/layout_facts.env: the cache-file layout, for
#                        scripts to source
#   ZEL_E2E_PLUGIN_DIR   the Kerberos plug-in folder as the library sees it
#   KRB5_CONFIG          the client krb5.conf
#   KRB5_KDC_PROFILE     the servers' kdc.conf
#   KRB5CCNAME           FILE:$ZEL_E2E_DIR/ccache
#   KRB5RCACHEDIR        $ZEL_E2E_DIR
#   QUOR_STANDIN_SCRIPT  $ZEL_E2E_DIR/agent.script, absent at first: the
#                        stand-in then behaves as a host without an agent
#   QUOR_STANDIN_RECORD  $ZEL_E2E_DIR/agent.calls, the stand-in's call record
#                        (the servers do not write to it)
#
# Only /var, /usr/share, the plug-in folder and /etc/resolv.conf are private:
# whatever COMMAND writes elsewhere (/tmp, the build folder) stays. The exit
# status is COMMAND's; 77 when the namespaces cannot be made (the reason goes
# to stderr), so that CTest can report a skip. When COMMAND fails, the
# servers' logs go to stderr.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
realm=ZEL.E2E.TEST

if [ -z "${ZEL_E2E_INSIDE:-}" ]; then
  build=${ZEL_BUILD_DIR:-$repo/build} plugin='' agent_lib='' client_kdc='' timeout=120
  while [ $# -gt 0 ]; do
    case $1 in
      --build) build=$2; shift 2 ;;
      --plugin) plugin=$2; shift 2 ;;
      --agent-lib) agent_lib=$2; shift 2 ;;
      --client-kdc) client_kdc=$2; shift 2 ;;
      --timeout) timeout=$2; shift 2 ;;
      --) shift; break ;;
      *) echo "harness: unknown option $1" >&2; exit 2 ;;
    esac
  done
  [ $# -gt 0 ] || { echo "harness: no command given" >&2; exit 2; }
  plugin=${plugin:-$build/locator/zel_srv_locator.so}

  missing=()
  for tool in unshare ip ss pkg-config krb5kdc kadmind kdb5_util kadmin.local; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "harness: missing programs: ${missing[*]} (run scripts/install-deps.sh as root)" >&2
    exit 77
  fi
  [ "$plugin" = none ] || [ -f "$plugin" ] || { echo "harness: no plug-in at $plugin (build first)" >&2; exit 2; }
  layout_facts=$(cd "$build" && pwd)/layout_facts.env
  [ -f "$layout_facts" ] || { echo "harness: no layout_facts.env in $build (build first)" >&2; exit 2; }
  # Generated into the build folder, so not there to follow.
  # shellcheck source=/dev/null
  source "$layout_facts"
  agent_lib=${agent_lib:-$build/$ZEL_LAYOUT_STANDIN_DIR}
  [ -f "$agent_lib/libquor.so.0" ] || { echo "harness: no libquor.so.0 in $agent_lib (build first)" >&2; exit 2; }
  # The namespaces and the mounts made in them, tried once on a scratch folder.
  probe=(--mount --net --pid --fork)
  [ "$(id -u)" -eq 0 ] || probe+=(--user --map-root-user)
  scratch=$(mktemp -d /tmp/zel-e2e-probe.XXXXXX)
  probe_ok=1
  # shellcheck disable=SC2016 # $1 is the inner shell's: the scratch folder
  unshare "${probe[@]}" bash -c 'mount -t tmpfs probe "$1" && mkdir "$1"/{l,u,w,m} &&
    mount -t overlay probe -o "lowerdir=$1/l,upperdir=$1/u,workdir=$1/w" "$1/m"' \
    probe "$scratch" 2>/dev/null || probe_ok=
  rmdir "$scratch"
  if [ -z "$probe_ok" ]; then
    echo "harness: cannot create private mount, network and process namespaces with tmpfs and overlay mounts here; as non-root this needs unprivileged user namespaces (and a kernel that allows overlay mounts in them); run as root" >&2
    exit 77
  fi

  plugin_dir=${ZEL_KRB5_PLUGIN_DIR:-$(pkg-config --variable=libdir krb5)/krb5/plugins/libkrb5}
  export ZEL_E2E_INSIDE=1 ZEL_E2E_PLUGIN=$plugin ZEL_E2E_PLUGIN_DIR=$plugin_dir
  export ZEL_E2E_CLIENT_KDC=$client_kdc ZEL_E2E_TIMEOUT=$timeout ZEL_LAYOUT_FACTS=$layout_facts
  exec "$repo/testing/run_in_namespace.sh" --layout "$layout_facts" --net --pid \
    --agent-lib "$agent_lib:$ZEL_LAYOUT_AGENT_LIBDIR" \
    -- "$0" "$@"
fi

# Inside the namespaces from here on.
unset ZEL_E2E_INSIDE
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$ZEL_LAYOUT_FACTS"
dir=$ZEL_NS_ROOT/e2e
mkdir -m 0700 "$dir" "$ZEL_NS_ROOT/plugins"
[ "$ZEL_E2E_PLUGIN" = none ] || cp "$ZEL_E2E_PLUGIN" "$ZEL_NS_ROOT/plugins/"
mount --bind "$ZEL_NS_ROOT/plugins" "$ZEL_E2E_PLUGIN_DIR"

cat >"$dir/kdc.conf" <<EOF
[kdcdefaults]
 kdc_listen = 127.0.0.1:88
 kdc_tcp_listen = 127.0.0.1:88

[realms]
 $realm = {
  database_name = $dir/principal
  key_stash_file = $dir/stash
  acl_file = $dir/kadm5.acl
  kadmind_listen = 127.0.0.1:749
  kpasswd_listen = 127.0.0.1:464
 }

[logging]
 kdc = FILE:$dir/kdc.log
 admin_server = FILE:$dir/kadmind.log
 default = FILE:$dir/tools.log
EOF

{
  printf '[libdefaults]\n default_realm = %s\n' "$realm"
  printf ' dns_lookup_kdc = false\n dns_lookup_realm = false\n'
  printf ' dns_canonicalize_hostname = false\n rdns = false\n\n'
  printf '[realms]\n %s = {\n' "$realm"
  [ -z "$ZEL_E2E_CLIENT_KDC" ] || printf '  kdc = %s\n' "$ZEL_E2E_CLIENT_KDC"
  printf ' }\n'
} >"$dir/krb5.conf"
: >"$dir/kadm5.acl"

export KRB5_CONFIG=$dir/krb5.conf KRB5_KDC_PROFILE=$dir/kdc.conf
export KRB5CCNAME=FILE:$dir/ccache KRB5RCACHEDIR=$dir
export ZEL_E2E_DIR=$dir ZEL_E2E_REALM=$realm ZEL_E2E_PRINCIPAL=alice@$realm
export ZEL_E2E_PASSWORD=first-Secret-1 ZEL_E2E_STATE=${ZEL_LAYOUT_STATE_DIR%/}

quiet() { "$@" >>"$dir/tools.out" 2>&1 || { cat "$dir/tools.out" >&2; exit 1; }; }
quiet kdb5_util create -s -r "$realm" -P "master-$RANDOM$RANDOM"
quiet kadmin.local -r "$realm" -q "addprinc -pw $ZEL_E2E_PASSWORD $ZEL_E2E_PRINCIPAL"

server_pids=()
# shellcheck disable=SC2317,SC2329 # reached through the EXIT trap below
stop_servers() {
  local rc=$?
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]; then
    for log in kdc.log kadmind.log; do
      [ ! -f "$dir/$log" ] || { echo "--- $log" >&2; cat "$dir/$log" >&2; }
    done
  fi
  exit "$rc"
}
trap stop_servers EXIT
krb5kdc -n </dev/null >>"$dir/kdc.out" 2>&1 &
server_pids+=($!)
kadmind -nofork </dev/null >>"$dir/kadmind.out" 2>&1 &
server_pids+=($!)

# Ready once UDP 88 and 464 and TCP 88 and 464 are bound; ten seconds at most.
listening() {
  [ "$(ss -Hlnu '( sport = :88 or sport = :464 )' | wc -l)" -eq 2 ] &&
    [ "$(ss -Hlnt '( sport = :88 or sport = :464 )' | wc -l)" -eq 2 ]
}
for _ in $(seq 200); do
  listening && break
  sleep 0.05
done
listening || { echo "harness: the KDC or kadmind did not start" >&2; exit 1; }

export QUOR_STANDIN_SCRIPT=$dir/agent.script QUOR_STANDIN_RECORD=$dir/agent.calls
set +e
timeout --kill-after=5 "$ZEL_E2E_TIMEOUT" "$@"
rc=$?
set -e
exit $rc
