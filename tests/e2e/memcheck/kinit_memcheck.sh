#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the kinit of scenario 1 (agent answers) or 2 (per-realm file) under
# valgrind memcheck and fails on any definite or indirect leak, invalid
# access or use of uninitialised memory whose stack passes through the
# plug-in. The library's own findings are not ours and are ignored.
#
# usage: kinit_memcheck.sh agent|realm-file [--control PRELOAD]
#   --control PRELOAD  preload a library that makes the plug-in leak, and
#                      fail unless the run finds that leak
# shellcheck source=../scenarios/checks.sh
source "$(dirname "$0")/../scenarios/checks.sh"

command -v valgrind >/dev/null || { echo "skipped: valgrind is not installed"; exit 77; }

mode=${1:-} preload=
[ "${2:-}" != --control ] || preload=$3
case $mode in
  agent) agent_says "status * 0" "addr 2 127.0.0.1 88 dgram" "addr 2 127.0.0.1 88 stream" ;;
  realm-file)
    agent_says "session none"
    write_cache_file "$realm_file" "$(realm_entries 127.0.0.1)"
    ;;
  *) echo "usage: $0 agent|realm-file [--control PRELOAD]" >&2; exit 2 ;;
esac

report=$ZEL_E2E_DIR/memcheck.xml
status=0
output=$(printf '%s\n' "$ZEL_E2E_PASSWORD" |
  LD_PRELOAD=$preload valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --keep-debuginfo=yes --xml=yes --xml-file="$report" kinit "$ZEL_E2E_PRINCIPAL" 2>&1) || status=$?
expect_status 0 "kinit under memcheck"
expect_ticket "kinit under memcheck"
expect_call '^zelSessionOpen' "plug-in loaded under memcheck"
grep -q '</valgrindoutput>' "$report" || fail "memcheck wrote no complete report"

# One record per reported error; ours are those with a frame in the plug-in.
ours=$(awk 'BEGIN { RS = "</error>" }
  /<error>/ && /<obj>[^<]*zel_srv_locator\.so<\/obj>/ { sub(/.*<error>/, ""); print; n++ }
  END { exit n == 0 }' "$report") && found=1 || found=0

if [ -n "$preload" ]; then
  [ "$found" -eq 1 ] || fail "memcheck did not find the leak that $preload makes"
  echo "control: memcheck found the plug-in's leak"
elif [ "$found" -eq 1 ]; then
  printf '%s\n' "$ours" | grep -E '<kind>|<fn>|<file>|<line>' >&2
  fail "memcheck found errors in the plug-in"
else
  echo "memcheck: no leak or invalid access through the plug-in"
fi
