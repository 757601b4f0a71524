#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions and system calls per lookup for every benchmark case, counted
# rather than timed, so the figures hold on a busy machine.
#
# Each case runs COUNT times after one warm-up run inside measured_runs() of
# locator_one_case, in the private mount namespace:
#   - under callgrind, collecting only inside measured_runs(): instructions in
#     total, in the plug-in's own object, and inside the agent stand-in
#     (everything the plug-in's calls into libquor.so.0 cost, C library
#     included);
#   - under valgrind's basic-block counter, which counts a rep-prefixed
#     string instruction once however many bytes it moves, where callgrind
#     counts every pass: the whole program run with COUNT and with 2 COUNT
#     lookups, the difference divided by COUNT, since this tool cannot
#     collect inside one function;
#   - under strace -k: every system call whose stack passes measured_runs(),
#     split by whether the stand-in is on the stack.
#
# --instructions-only leaves strace out, for a cross build whose binaries
# run under qemu-user, which cannot trace them; callgrind's counts are the
# target's own instructions there too.
#
# usage: bench/instructions.sh [--instructions-only] [BUILD] [COUNT]
# BUILD is the build folder (default: $ZEL_BUILD_DIR, else build/ of this tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
system_calls=1
if [ "${1:-}" = --instructions-only ]; then
  system_calls=''
  shift
fi
build=$(cd "${1:-${ZEL_BUILD_DIR:-$root/build}}" && pwd)
count=${2:-20}
runner=$root/testing/run_in_namespace.sh
one_case=$build/bench/locator_one_case
[ -x "$one_case" ] || { echo "instructions: build first, $one_case is missing" >&2; exit 1; }
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build/layout_facts.env"

work=$(mktemp -d /tmp/zel-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT

in_namespace() {
  "$runner" --layout "$build/layout_facts.env" \
    --agent-lib "$build/$ZEL_LAYOUT_STANDIN_DIR:$ZEL_LAYOUT_AGENT_LIBDIR" -- "$@"
}

# Self cost per object, and the inclusive cost of the plug-in's calls into
# the stand-in: "total own stand_in". With branch protection the linker puts
# the call stubs in .plt.sec, which callgrind maps to no object ("???"): a
# call from such a stub into the stand-in is the plug-in's too, since nothing
# else in the measured runs calls the agent client library.
callgrind_counts() {
  awk -v plugin=zel_srv_locator.so -v standin=libquor.so '
    /^ob=/ { ob = substr($0, 4); next }
    /^cob=/ { cob = substr($0, 5); next }
    /^calls=/ { call = 1; callee = (cob != "" ? cob : ob); cob = ""; next }
    /^[0-9]/ {
      if (call) {
        call = 0
        if ((index(ob, plugin) || ob == "???") && index(callee, standin)) stand_in += $2
        next
      }
      total += $2
      if (index(ob, plugin)) own += $2
    }
    END { printf "%d %d %d\n", total, own, stand_in }' "$1"
}

# Instructions of the whole program, each rep-prefixed one counted once.
rep_once_total() {
  in_namespace valgrind --tool=exp-bbv --instr-count-only=yes --bb-out-file=/dev/null \
    "$one_case" "$@" 2>&1 | sed -n 's/^==[0-9]*== #   Total instructions: //p'
}

# System calls inside measured_runs(): "path stand_in names", where names
# lists each system call of the path with its count per lookup.
strace_counts() {
  awk -v count="$count" '
    function flush() {
      if (name != "" && measured) {
        if (stand_in) s++
        else {
          p++
          if (!(name in seen)) order[++kinds] = name
          seen[name]++
        }
      }
      name = ""; measured = 0; stand_in = 0
    }
    /^ > / {
      if (index($0, "(measured_runs+")) measured = 1
      if (index($0, "libquor.so")) stand_in = 1
      next
    }
    { flush(); name = $0; sub(/\(.*/, "", name) }
    END {
      flush()
      list = ""
      for (k = 1; k <= kinds; k++) {
        list = list (list == "" ? "" : " ") order[k] "=" seen[order[k]] / count
      }
      printf "%d %d %s\n", p, s, (list == "" ? "-" : list)
    }' "$1"
}

mapfile -t cases < <("$one_case" --list | cut -d" " -f1)
[ ${#cases[@]} -gt 0 ] || { echo "instructions: $one_case lists no case" >&2; exit 1; }
printf '%-26s %10s %10s %10s %10s' case "Ir total" "rep once" "Ir plug-in" "Ir stand-in"
[ -z "$system_calls" ] || printf ' %9s %9s  %s' "sys path" "sys agent" "system calls of the path"
echo
for name in "${cases[@]}"; do
  in_namespace valgrind -q --tool=callgrind --toggle-collect=measured_runs \
    --compress-strings=no --compress-pos=no --callgrind-out-file="$work/$name.cg" \
    "$one_case" "$name" "$count"
  read -r total own stand_in < <(callgrind_counts "$work/$name.cg")
  once=$(($(rep_once_total "$name" $((2 * count))) - $(rep_once_total "$name" "$count")))
  if [ -z "$system_calls" ]; then
    awk -v n="$name" -v c="$count" -v t="$total" -v r="$once" -v o="$own" -v s="$stand_in" 'BEGIN {
      printf "%-26s %10.0f %10.0f %10.0f %10.0f\n", n, t / c, r / c, o / c, s / c
    }'
    continue
  fi
  in_namespace strace -k -qq -o "$work/$name.strace" "$one_case" "$name" "$count"
  read -r path agent names < <(strace_counts "$work/$name.strace")
  awk -v n="$name" -v c="$count" -v t="$total" -v r="$once" -v o="$own" -v s="$stand_in" \
    -v p="$path" -v a="$agent" -v l="$names" 'BEGIN {
      printf "%-26s %10.0f %10.0f %10.0f %10.0f %9.1f %9.1f  %s\n", n, t / c, r / c, o / c, s / c, p / c, a / c, l
    }'
done
echo
echo "Ir: instructions per lookup (callgrind counts each pass of a rep-prefixed"
echo "string instruction, so memset of the $ZEL_LAYOUT_REALM_BUFFER_SIZE-byte per-realm buffer shows"
echo "as about that many); rep once: the same lookups with each such instruction"
echo "counted once, as the processor retires it."
echo "Ir stand-in${system_calls:+ and sys agent} belong to the agent stand-in, not the plug-in."
