# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Steps and checks shared by the end-to-end scenarios; sourced by each one,
# which runs inside tests/e2e/harness.sh.
set -euo pipefail

# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$ZEL_LAYOUT_FACTS"
# Where the scenarios that source this file put their cache files.
# shellcheck disable=SC2034
{
  cache_dir=$ZEL_E2E_STATE
  # The agent's rule, which only 'A' to 'Z' obey: a locale's own classes
  # would lower other bytes too, and differently from one host to another.
  lowered_realm=$(printf '%s' "$ZEL_E2E_REALM" | tr ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz)
  realm_file=$ZEL_LAYOUT_REALM_FILE_PATH_PREFIX$lowered_realm
  domain_file=$ZEL_LAYOUT_DOMAIN_FILE
  domain_controller_file=$ZEL_LAYOUT_DOMAIN_CONTROLLER_FILE
}
cannot_find_kdc="Cannot find KDC for realm \"$ZEL_E2E_REALM\""
status=0 output=

fail() {
  {
    echo "FAILED: $*"
    echo "--- last output (status $status)"
    printf '%s\n' "$output"
    echo "--- agent calls"
    cat "$QUOR_STANDIN_RECORD" 2>/dev/null || true
  } >&2
  exit 1
}

# The stand-in's behaviour, one directive per argument.
agent_says() { printf '%s\n' "$@" >"$QUOR_STANDIN_SCRIPT"; }

# A cache file as the agent writes it: root's, 0644, no trailing newline.
write_cache_file() {
  printf '%s' "$2" >"$1"
  chmod 0644 "$1"
}

# A per-realm text whose KDC and password-change entries both name HOST.
realm_entries() { printf '%s%s,%s%s,' "$ZEL_LAYOUT_KDC_KEY" "$1" "$ZEL_LAYOUT_KPASSWD_KEY" "$1"; }

forget_calls() { : >"$QUOR_STANDIN_RECORD"; }

# Runs a command with the given standard input; its status and merged output
# land in $status and $output.
run_with_input() {
  local input=$1
  shift
  status=0
  output=$(printf '%s' "$input" | "$@" 2>&1) || status=$?
}

kinit_with() {
  kdestroy -q 2>/dev/null || true
  run_with_input "$1"$'\n' kinit "$ZEL_E2E_PRINCIPAL"
}

# The library's trace shows where kpasswd sent its request.
kpasswd_from_to() {
  rm -f "$ZEL_E2E_DIR/kpasswd.trace"
  run_with_input "$1"$'\n'"$2"$'\n'"$2"$'\n' \
    env KRB5_TRACE="$ZEL_E2E_DIR/kpasswd.trace" kpasswd "$ZEL_E2E_PRINCIPAL"
}

expect_status() { [ "$status" -eq "$1" ] || fail "$2: status $status, expected $1"; }
expect_output() { grep -qF -- "$1" <<<"$output" || fail "$2: no \"$1\" in the output"; }

expect_ticket() {
  klist -s || fail "$1: no valid ticket"
  klist | grep -qF "krbtgt/$ZEL_E2E_REALM@$ZEL_E2E_REALM" || fail "$1: no ticket-granting ticket"
}
expect_no_ticket() { ! klist -s 2>/dev/null || fail "$1: a ticket exists"; }

expect_call() { grep -qE -- "$1" "$QUOR_STANDIN_RECORD" || fail "$2: no agent call matching /$1/"; }
expect_no_call() { ! grep -qE -- "$1" "$QUOR_STANDIN_RECORD" 2>/dev/null || fail "$2: agent call matching /$1/"; }

# kinit succeeds with the password and leaves a ticket.
expect_kinit_works() {
  kinit_with "$1"
  expect_status 0 "$2"
  expect_ticket "$2"
}

# kinit finds no KDC at all: the library's own message, no ticket.
expect_kdc_not_found() {
  kinit_with "$ZEL_E2E_PASSWORD"
  expect_status 1 "$1"
  expect_output "$cannot_find_kdc" "$1"
  expect_no_ticket "$1"
}

# kpasswd changes the password over port 464; afterwards only the new one
# gets a ticket.
expect_password_change() {
  local new=changed-Secret-2
  kpasswd_from_to "$ZEL_E2E_PASSWORD" "$new"
  expect_status 0 "$1: kpasswd"
  expect_output "Password changed." "$1: kpasswd"
  grep -qE "request to (dgram|stream) 127\.0\.0\.1:464" "$ZEL_E2E_DIR/kpasswd.trace" ||
    fail "$1: kpasswd did not ask 127.0.0.1:464"
  kinit_with "$ZEL_E2E_PASSWORD"
  expect_status 1 "$1: kinit with the old password"
  expect_output "Password incorrect" "$1: kinit with the old password"
  expect_kinit_works "$new" "$1: kinit with the new password"
}
