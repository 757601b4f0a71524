#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures a build and writes the tables that lead BENCHMARKS.md, one block
# per platform between its marker lines
#   <!-- tables: NAME begin -->  ...  <!-- tables: NAME end -->
# so that a run on one platform replaces its own block and leaves the
# others as they are. Each block is stamped with the commit, the date, the
# platform, the load and the command that wrote it.
#
# The pieces: bench/instructions.sh (instructions, system calls),
# locator_bench's summary (heap calls, one short process) and
# bench/ratio_rounds.sh (time against the floor over ROUNDS processes). The
# cases and the floor of each path come from locator_one_case --list.
#
# usage: bench/write_tables.sh [OPTION]... [BUILD]
#   --rounds N           processes for the time ratios (default 9)
#   --count N            lookups a case for the counts (default 20)
#   --no-time            leave the time ratios out (under qemu-user, say)
#   --no-heap            leave the heap calls out
#   --instructions-only  count instructions alone: no system calls, no time
#   --platform NAME      the block's name (default debian-RELEASE-ARCH)
#   --document FILE      the document to write into (default BENCHMARKS.md)
#   --print              only print the block, write nothing
# The block is printed on standard output as well.
# BUILD is the build folder (default: $ZEL_BUILD_DIR, else build/ of this
# tree). ZEL_BENCH_CPUS, ZEL_BENCH_PLUGIN and ZEL_BENCH_FLAGS are passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

# The command as given, for the stamp; paths inside the tree relative to it.
shell_word() {
  if [[ $1 =~ ^[A-Za-z0-9_./,:=+-]+$ ]]; then echo "$1"; else printf '%q\n' "$1"; fi
}
command_line() {
  local variable word line=''
  for variable in ZEL_BENCH_CPUS ZEL_BENCH_PLUGIN ZEL_BENCH_FLAGS ZEL_BUILD_DIR; do
    [ -z "${!variable:-}" ] || line+="$variable=$(shell_word "${!variable#"$root"/}") "
  done
  line+="bash bench/write_tables.sh"
  for word in "$@"; do line+=" $(shell_word "${word#"$root"/}")"; done
  echo "$line"
}
command=$(command_line "$@")

usage() { sed -n 's/^# \{0,1\}//; /^usage:/,/^BUILD/p' "$0" | sed '$d' >&2; exit 2; }
rounds=9
count=20
timed=1
heap=1
instructions_only=''
platform=''
document=$root/BENCHMARKS.md
print=''
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=${2:?}; shift 2 ;;
    --count) count=${2:?}; shift 2 ;;
    --no-time) timed=''; shift ;;
    --no-heap) heap=''; shift ;;
    --instructions-only) instructions_only=1; timed=''; shift ;;
    --platform) platform=${2:?}; shift 2 ;;
    --document) document=${2:?}; shift 2 ;;
    --print) print=1; shift ;;
    -h | --help) usage ;;
    -*) echo "write_tables: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage
build=$(cd "${1:-${ZEL_BUILD_DIR:-$root/build}}" && pwd)
one_case=$build/bench/locator_one_case
[ -x "$one_case" ] || { echo "write_tables: build first, $one_case is missing" >&2; exit 1; }
[ -n "$print" ] || [ -w "$document" ] || { echo "write_tables: cannot write $document" >&2; exit 1; }
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build/layout_facts.env"

work=$(mktemp -d /tmp/zel-write-tables.XXXXXX)
trap 'rm -rf "$work"' EXIT

# "NAME" or "NAME FLOOR" a line, each path followed by its floor.
"$one_case" --list >"$work/cases"

# --- the platform, from the build where the build knows it ---
# shellcheck source=/dev/null
. /etc/os-release
release=${VERSION_ID:-$(cut -d. -f1 /etc/debian_version)}
compiler_file=$(find "$build/CMakeFiles" -maxdepth 2 -name CMakeCXXCompiler.cmake | head -n 1)
compiler_fact() { sed -n "s/^set(CMAKE_CXX_COMPILER_$1 \"\\(.*\\)\")$/\\1/p" "$compiler_file"; }
# A toolchain file sets the triplet as a plain variable, which never reaches
# the cache: the compiler's own facts hold it for a cross build too.
triplet=$(sed -n 's/^set(CMAKE_CXX_LIBRARY_ARCHITECTURE "\(.*\)")$/\1/p' "$compiler_file")
host_arch=$(dpkg --print-architecture)
arch=''
[ -z "$triplet" ] || arch=$(dpkg-architecture -t "$triplet" -qDEB_HOST_ARCH 2>/dev/null || true)
[ -n "$arch" ] || arch=$host_arch
platform=${platform:-debian-$release-$arch}
case $(compiler_fact ID) in
  GNU) compiler="gcc $(compiler_fact VERSION)" ;;
  *) compiler="$(compiler_fact ID | tr '[:upper:]' '[:lower:]') $(compiler_fact VERSION)" ;;
esac
package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
libc=$(package_version "libc6:$arch")
benchmark=$(package_version "libbenchmark-dev:$arch")
valgrind_version=$(valgrind --version | sed 's/^valgrind-//')
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_start=$(load)
date_start=$(date -u '+%Y-%m-%d %H:%M')
commit=$(git -C "$root" describe --always --abbrev=7)
# The document this writes is no part of what it measures.
git -C "$root" diff --quiet HEAD -- . ":(exclude)$(basename "$document")" || commit+=-dirty

# --- the measurements ---
echo "write_tables: counting instructions$([ -n "$instructions_only" ] || echo " and system calls")" >&2
bash "$here/instructions.sh" ${instructions_only:+--instructions-only} "$build" "$count" |
  awk 'NR > 1 && NF == 0 { exit } NR > 1' >"$work/counts"

if [ -n "$heap" ]; then
  echo "write_tables: counting heap calls" >&2
  # One short repetition: the heap calls are counts, the same in every one.
  "$root/testing/run_in_namespace.sh" --layout "$build/layout_facts.env" \
    --agent-lib "$build/$ZEL_LAYOUT_STANDIN_DIR:$ZEL_LAYOUT_AGENT_LIBDIR" -- \
    "$build/bench/locator_bench" --benchmark_filter='^[a-z_]*$' --benchmark_repetitions=1 \
    --benchmark_min_time=0.01 --benchmark_enable_random_interleaving=false 2>/dev/null |
    awk '/^Heap calls per lookup/ { on = 1; getline; next }
         on && NF == 0 { exit }
         on { print }' >"$work/heap"
fi

if [ -n "$timed" ]; then
  echo "write_tables: timing $rounds processes on cores ${ZEL_BENCH_CPUS:-2,3}" >&2
  bash "$here/ratio_rounds.sh" "$build" "$rounds" \
    "${ZEL_BENCH_PLUGIN:-$build/locator/zel_srv_locator.so}" |
    awk -F' [|] ' '$2 ~ /^[0-9.]+ \(/ { print $1, $2 }' |
    sed 's/ *(\([0-9.]*\) to \([0-9.]*\), \([0-9]*\))$/ \1 \2 \3/; s/  */ /g' >"$work/times"
fi
for part in counts ${heap:+heap} ${timed:+times}; do
  [ -s "$work/$part" ] || { echo "write_tables: the $part came out empty" >&2; exit 1; }
done
load_end=$(load)
date_end=$(date -u '+%H:%M')
# The parts this run left out, which a reader of the block would look for.
left_out=()
[ -z "$instructions_only" ] || left_out+=("system calls")
[ -n "$heap" ] || left_out+=("heap calls")
[ -n "$timed" ] || left_out+=("times")

# --- the block ---
block() {
  echo "<!-- tables: $platform begin -->"
  echo "### $platform"
  echo
  echo "Written by \`bench/write_tables.sh\`; run it again rather than edit."
  echo
  echo "- commit: \`$commit\`"
  echo "- date: $date_start to $date_end UTC"
  echo "- platform: $PRETTY_NAME, $arch, $compiler, C library $libc, valgrind $valgrind_version, Google Benchmark $benchmark"
  echo "- load average: $load_start at the start, $load_end at the end; $(getconf _NPROCESSORS_ONLN) cores, $(nproc) of them this run's"
  echo "- command: \`$command\`"
  echo
  if [ "$arch" != "$host_arch" ]; then
    echo "The $arch build ran under qemu-user on $host_arch: the instructions are those"
    echo "of the $arch code as valgrind counts them, but the emulator's times are not"
    echo "the processor's, and tracing its system calls would trace the emulator."
    echo
  fi
  if [ ${#left_out[@]} -gt 0 ]; then
    printf 'Left out of this run: %s\n' "$(printf '%s, ' "${left_out[@]}" | sed 's/, $//; s/\(.*\), /\1 and /')."
    echo
  fi
  echo "Instructions per lookup (per context for a context case), over $count of"
  echo "them: counted once, each rep-prefixed instruction once as the processor"
  echo "retires it; callgrind's raw count, every pass of such an instruction; of the"
  echo "raw count, those in the plug-in's object and those in the agent stand-in."
  echo
  echo "| case | counted once | callgrind raw | in the plug-in | in the stand-in |"
  echo "|---|---|---|---|---|"
  awk '{ printf "| `%s` | %s | %s | %s | %s |\n", $1, $3, $2, $4, $5 }' "$work/counts"
  if [ -z "$instructions_only" ]; then
    echo
    echo "System calls per lookup (\`strace -k\`, those whose stack passes the measured"
    echo "runs), and of them the agent stand-in's:"
    echo
    echo "| case | system calls | of them the stand-in's | the path's, by name |"
    echo "|---|---|---|---|"
    awk '{ names = $8; for (i = 9; i <= NF; i++) names = names " " $i
           printf "| `%s` | %g | %g | %s |\n", $1, $6, $7, (names == "-" ? "none" : "`" names "`") }' \
      "$work/counts"
  fi
  if [ -n "$heap" ]; then
    echo
    echo "Heap calls per lookup, and the plug-in's own (an allocation whose call"
    echo "returns into the plug-in's code):"
    echo
    echo "| case | allocations | releases | by the plug-in | its bytes |"
    echo "|---|---|---|---|---|"
    awk '{ printf "| `%s` | %g | %g | %g | %g |\n", $1, $2, $3, $4, $5 }' "$work/heap"
  fi
  echo
  echo "Each path against its floor in instructions (the context against the work"
  echo "it must do at least):"
  echo
  echo "| path | floor | counted once | ratio | callgrind raw | ratio |"
  echo "|---|---|---|---|---|---|"
  awk 'FNR == NR { once[$1] = $3; raw[$1] = $2; next }
       NF == 2 { printf "| `%s` | `%s` | %s against %s | %.3f | %s against %s | %.3f |\n",
                 $1, $2, once[$1], once[$2], once[$1] / once[$2], raw[$1], raw[$2], raw[$1] / raw[$2] }' \
    "$work/counts" "$work/cases"
  if [ -n "$timed" ]; then
    echo
    echo "Each path against its floor in CPU time: each process's ratio of the"
    echo "medians of 10 interleaved repetitions, then the median and the range"
    echo "over the processes, pinned to cores ${ZEL_BENCH_CPUS:-2,3}:"
    echo
    echo "| path | floor | ratio, median | range | processes |"
    echo "|---|---|---|---|---|"
    awk 'FNR == NR { median[$1] = $2; low[$1] = $3; high[$1] = $4; n[$1] = $5; next }
         NF == 2 && ($1 in median) { printf "| `%s` | `%s` | %s | %s to %s | %s |\n",
                                     $1, $2, median[$1], low[$1], high[$1], n[$1] }' \
      "$work/times" "$work/cases"
  fi
  echo "<!-- tables: $platform end -->"
}
block >"$work/block"

cat "$work/block"
[ -z "$print" ] || exit 0
begin="<!-- tables: $platform begin -->"
end="<!-- tables: $platform end -->"
if grep -qxF "$begin" "$document"; then
  grep -qxF "$end" "$document" || { echo "write_tables: $document: $begin has no end" >&2; exit 1; }
  awk -v begin="$begin" -v end="$end" -v file="$work/block" '
    $0 == begin { skip = 1; while ((getline line < file) > 0) print line; next }
    skip { if ($0 == end) skip = 0; next }
    { print }' "$document" >"$work/document"
else
  # A new platform's block goes after the last block there is.
  last=$(grep -nx '<!-- tables: .* end -->' "$document" | tail -n 1 | cut -d: -f1)
  if [ -z "$last" ]; then
    echo "write_tables: $document holds no tables block; put these two lines where it goes:" >&2
    printf '%s\n%s\n' "$begin" "$end" >&2
    exit 1
  fi
  awk -v last="$last" -v file="$work/block" '
    { print }
    NR == last { print ""; while ((getline line < file) > 0) print line }' \
    "$document" >"$work/document"
fi
cat "$work/document" >"$document"
echo "write_tables: wrote the block $platform into $document" >&2
