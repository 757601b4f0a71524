#!/usr/bin/env bash
# Runs COMMAND in a private mount namespace in which the plug-in's built-in
# paths exist and lead to throwaway folders, so that tests never touch the
# real machine:
#
#   /var/quellordix               an empty root-owned folder (ZEL_NS_STATE)
#   /usr/share/quellordix/lib64   the folder given with --agent-lib
#   the Kerberos plug-in folder   the folder given with --plugin-dir
#   /etc/hosts                    the file given with --hosts
#   /etc/resolv.conf              always a loopback name server, so that no
#                                 name look-up of a test leaves the machine
#
# /var and /usr/share get overlays whose upper layers live on a tmpfs that
# ends with the namespace. ZEL_NS_ROOT names a scratch folder on that tmpfs.
#
# --net adds a private network namespace whose only interface is lo, brought
# up, so that servers on 127.0.0.1 and their ports belong to this run alone.
# --pid adds a private process namespace with its own /proc: COMMAND is its
# first process, and every process left in it is killed when COMMAND ends or
# when this script is killed.
#
# usage: run_in_namespace.sh [--agent-lib DIR] [--plugin-dir DIR:TARGET]
#                            [--hosts FILE] [--net] [--pid]
#                            -- COMMAND [ARG...]
set -euo pipefail

if [ -z "${ZEL_NS_SCRATCH:-}" ]; then
  flags=(--mount --fork)
  # Without root, a user namespace maps us to root inside it.
  [ "$(id -u)" -eq 0 ] || flags+=(--user --map-root-user)
  # The namespaces must exist before the inner run reads its options.
  for arg in "$@"; do
    case $arg in
      --net) flags+=(--net) ;;
      --pid) flags+=(--pid --kill-child --mount-proc) ;;
      --) break ;;
    esac
  done
  scratch=$(mktemp -d /tmp/zel-ns.XXXXXX)
  set +e
  ZEL_NS_SCRATCH=$scratch unshare "${flags[@]}" -- "$0" "$@"
  rc=$?
  set -e
  rmdir "$scratch"
  exit $rc
fi

agent_lib= plugin_dir= hosts= net=
while [ $# -gt 0 ]; do
  case $1 in
    --agent-lib) agent_lib=$2; shift 2 ;;
    --plugin-dir) plugin_dir=$2; shift 2 ;;
    --hosts) hosts=$2; shift 2 ;;
    --net) net=1; shift ;;
    --pid) shift ;;
    --) shift; break ;;
    *) echo "run_in_namespace: unknown option $1" >&2; exit 2 ;;
  esac
done

mount --make-rprivate /
root=$ZEL_NS_SCRATCH
mount -t tmpfs -o mode=0755 zel-ns "$root"
mkdir -p "$root"/{var,var.work,share,share.work,state,scratch}
mount -t overlay overlay -o "lowerdir=/var,upperdir=$root/var,workdir=$root/var.work" /var
mount -t overlay overlay -o "lowerdir=/usr/share,upperdir=$root/share,workdir=$root/share.work" /usr/share

mkdir -p /var/quellordix /usr/share/quellordix/lib64
mount --bind "$root/state" /var/quellordix
[ -z "$agent_lib" ] || mount --bind "$agent_lib" /usr/share/quellordix/lib64
if [ -n "$plugin_dir" ]; then
  mount --bind "${plugin_dir%%:*}" "${plugin_dir#*:}"
fi
[ -z "$hosts" ] || mount --bind "$hosts" /etc/hosts
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$root/resolv.conf"
mount --bind "$root/resolv.conf" /etc/resolv.conf
[ -z "$net" ] || ip link set lo up

export ZEL_NS_STATE=$root/state ZEL_NS_ROOT=$root/scratch
unset ZEL_NS_SCRATCH
exec "$@"
