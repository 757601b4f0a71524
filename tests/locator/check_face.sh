#!/usr/bin/env bash
# Fails unless the shared object shows exactly the outward face that the
# Kerberos library and the agent's packaging expect: its name, the two
# libraries it needs, the agent's library folder as both RPATH and RUNPATH,
# no code run at load or unload, and service_locator as its only symbol.
#
# usage: check_face.sh FILE
set -euo pipefail
so=$1
agent_dir=/usr/share/quellordix/lib64
dynamic=$(readelf -d "$so")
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
expect_values NEEDED $'libc.so.6\nlibquor.so.0'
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

[ "$failures" -eq 0 ] || exit 1
echo "$so: face as expected"
