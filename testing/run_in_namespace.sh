#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND in a private mount namespace in which the plug-in's built-in
# paths exist and lead to throwaway folders, so that tests never touch the
# real machine:
#
#   the agent's state folder      an empty root-owned folder (ZEL_NS_STATE)
#   the agent's library folder    the folder given with --agent-lib
#   the Kerberos plug-in folder   the folder given with --plugin-dir
#   /etc/hosts                    the file given with --hosts
#   /etc/resolv.conf              always a loopback name server, so that no
#                                 name look-up of a test leaves the machine
#
# /var and /usr/share get overlays whose upper layers live on a tmpfs that
# ends with the namespace. ZEL_NS_ROOT names a scratch folder on that tmpfs.
# A path bound over that does not exist (a fresh Debian root has no
# /etc/hosts) is made inside such an overlay of its nearest existing folder,
# never on the real machine. When the namespace cannot be set up, the run
# fails with a line saying which step failed.
#
# --net adds a private network namespace whose only interface is lo, brought
# up, so that servers on 127.0.0.1 and their ports belong to this run alone.
# --pid adds a private process namespace with its own /proc: COMMAND is its
# first process, and every process left in it is killed when COMMAND ends or
# when this script is killed.
#
# --emulator WORD, given once for each word of a cross build's emulator
# command, runs COMMAND through that emulator: COMMAND is then a binary of
# the other machine.
#
# --wrap says that COMMAND is a program of this build, not a script: it then
# runs behind the words of ZEL_TEST_WRAPPER, split at blanks, when that is
# set (valgrind and its options, say). The wrapper comes after the emulator,
# since in a cross build it has to be a program of the other machine too to
# see COMMAND's own code. A script is never wrapped: what it runs is not
# the plug-in's code, and a wrapper such as a memory checker would check the
# interpreter instead.
#
# --no-namespace runs COMMAND on the machine as it is, with only the emulator
# and the wrapper, for tests that need none of the paths above: every test
# program then starts the same way.
#
# The build decides the built-in folders, not this script: --layout names
# the build's layout_facts.env, whose ZEL_LAYOUT_STATE_DIR is the state
# folder, and both folder options take DIR:TARGET, the folder to bind and
# the built-in folder it goes over (the agent's is ZEL_LAYOUT_AGENT_LIBDIR).
# The build's tests run a wrapper that gives --layout (test_runner.cmake).
#
# usage: run_in_namespace.sh [--no-namespace] --layout FILE [--agent-lib DIR:TARGET]
#                            [--plugin-dir DIR:TARGET] [--hosts FILE] [--net] [--pid]
#                            [--emulator WORD]... [--wrap] -- COMMAND [ARG...]
set -euo pipefail

namespace=1
for arg in "$@"; do
  case $arg in
    --no-namespace) namespace='' ;;
    --) break ;;
  esac
done

if [ -n "$namespace" ] && [ -z "${ZEL_NS_SCRATCH:-}" ]; then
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

layout='' agent_lib='' plugin_dir='' hosts='' net='' emulator=() wrapper=()
while [ $# -gt 0 ]; do
  case $1 in
    --agent-lib | --plugin-dir)
      case $2 in
        ?*:/?*) ;;
        *) echo "run_in_namespace: $1 takes DIR:TARGET, not $2" >&2; exit 2 ;;
      esac
      if [ "$1" = --agent-lib ]; then agent_lib=$2; else plugin_dir=$2; fi
      shift 2 ;;
    --layout) layout=$2; shift 2 ;;
    --hosts) hosts=$2; shift 2 ;;
    --net) net=1; shift ;;
    --pid | --no-namespace) shift ;;
    --emulator) emulator+=("$2"); shift 2 ;;
    --wrap) read -ra wrapper <<<"${ZEL_TEST_WRAPPER:-}"; shift ;;
    --) shift; break ;;
    *) echo "run_in_namespace: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$namespace" ] || exec "${emulator[@]}" "${wrapper[@]}" "$@"

if [ ! -f "$layout" ]; then
  echo "run_in_namespace: --layout must name the build's layout_facts.env, not '$layout'" >&2
  exit 2
fi
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$layout"

set -o errtrace
trap 'echo "run_in_namespace: cannot set up the private namespace: $BASH_COMMAND failed" >&2' ERR

mount --make-rprivate /
root=$ZEL_NS_SCRATCH
mount -t tmpfs -o mode=0755 zel-ns "$root"
mkdir -p "$root"/{state,scratch,layers}

private=()

# Puts an overlay over FOLDER whose upper layer lives on the tmpfs.
overlay() {
  local folder=$1 layer=$root/layers/${#private[@]}
  mkdir "$layer" "$layer.work"
  mount -t overlay overlay -o "lowerdir=$folder,upperdir=$layer,workdir=$layer.work" "$folder"
  private+=("$folder")
}

# Whether what is made below FOLDER lands in one of the overlays.
is_private() {
  local folder
  for folder in "${private[@]}"; do
    case $1/ in "$folder"/*) return 0 ;; esac
  done
  return 1
}

# Makes TARGET exist, as a folder or (with "file") an empty file, so that
# something can be bound over it; what is missing is made in an overlay of
# its nearest existing folder.
mount_point() {
  local target=$1 kind=${2:-folder} existing
  [ ! -e "$target" ] || return 0
  existing=$(dirname "$target")
  while [ ! -d "$existing" ]; do existing=$(dirname "$existing"); done
  is_private "$existing" || overlay "$existing"
  if [ "$kind" = file ]; then
    mkdir -p "$(dirname "$target")"
    : >"$target"
  else
    mkdir -p "$target"
  fi
}

# bind SOURCE TARGET: SOURCE's kind decides what the mount point is.
bind() {
  if [ -d "$1" ]; then mount_point "$2"; else mount_point "$2" file; fi
  mount --bind "$1" "$2"
}

overlay /var
overlay /usr/share

bind "$root/state" "${ZEL_LAYOUT_STATE_DIR%/}"
[ -z "$agent_lib" ] || bind "${agent_lib%%:*}" "${agent_lib#*:}"
[ -z "$plugin_dir" ] || bind "${plugin_dir%%:*}" "${plugin_dir#*:}"
[ -z "$hosts" ] || bind "$hosts" /etc/hosts
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$root/resolv.conf"
bind "$root/resolv.conf" /etc/resolv.conf
[ -z "$net" ] || ip link set lo up
trap - ERR

export ZEL_NS_STATE=$root/state ZEL_NS_ROOT=$root/scratch
unset ZEL_NS_SCRATCH
exec "${emulator[@]}" "${wrapper[@]}" "$@"
