#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless the shared object shows exactly the outward face that the
# Kerberos library and the agent's packaging expect: its name, the two
# libraries it needs (three on AArch64, see below), the agent's library folder as both RPATH and RUNPATH,
# no code run at load or unload, and service_locator as its only symbol.
#
# --hardened also asks for what a setuid program's libraries carry: full
# RELRO, immediate binding, the stack protector, the property note each
# architecture's hardening leaves (see below), and a stack that is not
# executable; --fortified, on an optimised build, for fortified library calls
# as well.
#
# usage: check_face.sh [--hardened [--fortified [--compile-commands FILE]]] FILE
set -euo pipefail
hardened=0 fortified=0 compile_commands=''
while [ $# -gt 1 ]; do
  case $1 in
    --hardened) hardened=1 ;;
    --fortified) fortified=1 ;;
    --compile-commands)
      compile_commands=$2
      shift
      ;;
    *)
      echo "check_face.sh: unknown option $1" >&2
      exit 2
      ;;
  esac
  shift
done
so=$1
agent_dir=/usr/share/quellordix/lib64
dynamic=$(readelf -d "$so")
machine=$(readelf -h "$so" | sed -n 's/^ *Machine: *//p')
failures=0

fail() {
  echo "$so: $*" >&2
  failures=$((failures + 1))
}

# The bracketed values of every dynamic entry of one type, one a line.
values() {
  sed -n "s/^ *0x[0-9a-f]* ($1) .*\[\(.*\)\]\$/\1/p" <<<"$dynamic"
}

expect_values() {
  local tag=$1 expected=$2 actual
  actual=$(values "$tag" | sort)
  [ "$actual" = "$expected" ] || fail "$tag is [${actual//$'\n'/, }], expected [${expected//$'\n'/, }]"
}

expect_values SONAME zel_srv_locator.so
# On AArch64 the stack protector's guard, __stack_chk_guard, is a variable
# of the dynamic loader, which every process has loaded already.
if [ "$machine" = AArch64 ]; then
  expect_values NEEDED $'ld-linux-aarch64.so.1\nlibc.so.6\nlibquor.so.0'
else
  expect_values NEEDED $'libc.so.6\nlibquor.so.0'
fi
expect_values RPATH "$agent_dir"
expect_values RUNPATH "$agent_dir"

for tag in INIT FINI INIT_ARRAY FINI_ARRAY PREINIT_ARRAY; do
  if grep -q "^ *0x[0-9a-f]* ($tag) " <<<"$dynamic"; then
    fail "has $tag in its dynamic section: code of its own would run at load or unload"
  fi
done

symbols=$(nm -D --defined-only "$so" | awk '{ print $2, $3 }')
[ "$symbols" = "D service_locator" ] || [ "$symbols" = "R service_locator" ] ||
  fail "defines [${symbols//$'\n'/, }], expected only the data object service_locator"

# Optimisation may leave no fortified call behind: with every size known
# where the copy is compiled, the compiler checks it and calls the plain
# function. Then the build's own compile lines (CMake's
# compile_commands.json) are the proof: each must optimise and define
# _FORTIFY_SOURCE as at least 1, by its last word on either.
fortified_by_flags() {
  awk '/^ *"command": / {
    lines++; optimise = "-O0"; level = 0
    for (i = 2; i <= NF; i++) {
      word = $i
      gsub(/^"|",?$/, "", word)
      sub(/^-Wp,/, "", word)
      if (word ~ /^-O/) optimise = word
      else if (word ~ /^-D_FORTIFY_SOURCE(=|$)/) {
        value = word
        sub(/^-D_FORTIFY_SOURCE=?/, "", value)
        level = value == "" ? 1 : value + 0
      } else if (word == "-U_FORTIFY_SOURCE") level = 0
    }
    if (optimise == "-O0" || level < 1) unfortified++
  }
  END { exit !(lines > 0 && unfortified == 0) }' "$1"
}

if [ "$hardened" -eq 1 ]; then
  segments=$(readelf -lW "$so")
  grep -q '^ *GNU_RELRO ' <<<"$segments" || fail "has no GNU_RELRO segment"
  grep -Eq '^ *0x[0-9a-f]* \((BIND_NOW|FLAGS)\) .*BIND_NOW|^ *0x[0-9a-f]* \(FLAGS_1\) .*\<NOW\>' \
    <<<"$dynamic" || fail "is bound lazily: no BIND_NOW in its dynamic section"
  stack=$(awk '$1 == "GNU_STACK" { print $(NF - 1) }' <<<"$segments")
  [ "$stack" = RW ] || fail "stack segment is [${stack:-missing}], expected RW"
  # The linker keeps a property note only when every object it links has it.
  case $machine in
    'Advanced Micro Devices X86-64')
      # -fcf-protection: indirect branch tracking and the shadow stack.
      readelf -n "$so" | grep -q 'x86 feature: IBT, SHSTK' ||
        fail "has no CET property note with IBT and SHSTK"
      ;;
    AArch64)
      # -mbranch-protection: branch targets and signed return addresses.
      readelf -n "$so" | grep -q 'AArch64 feature: BTI, PAC' ||
        fail "has no branch-protection property note with BTI and PAC"
      ;;
    'Intel 80386')
      # The 32-bit stack protector calls __stack_chk_fail_local, which comes
      # from the C library's libc_nonshared.a; its objects carry no property
      # note, so an i386 object built with the stack protector cannot carry
      # the CET note, and the stack protector is asked for above.
      echo "$so: i386: no CET property note asked for, the C library's own objects have none"
      ;;
  esac
  imports=$(nm -D --undefined-only "$so" | awk '{ sub(/@.*/, "", $2); print $2 }')
  grep -qx __stack_chk_fail <<<"$imports" || fail "does not import __stack_chk_fail"
  if [ "$fortified" -eq 1 ] && ! grep -v -x __stack_chk_fail <<<"$imports" | grep -q '^__.*_chk$'; then
    if [ -z "$compile_commands" ]; then
      fail "imports no fortified call (__*_chk)"
    else
      fortified_by_flags "$compile_commands" ||
        fail "imports no fortified call (__*_chk), and $compile_commands does not show every object fortified"
    fi
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "$so: face as expected"
