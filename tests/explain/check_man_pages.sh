#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every man page the project installs must lint clean with mandoc, every
# message counted, and render with man without a word on stderr.
#
# usage: check_man_pages.sh PAGE...
set -uo pipefail

failed=0
for page in "$@"; do
  lint=$(mandoc -Tlint -Wall "$page" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$lint" ]; then
    printf '%s: mandoc -Tlint, exit %s:\n%s\n' "$page" "$status" "$lint"
    failed=1
  fi
  errors=$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$errors" ] || ! MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null | grep -q '^NAME'; then
    printf '%s: man -l does not render it cleanly:\n%s\n' "$page" "$errors"
    failed=1
  fi
done
exit "$failed"
