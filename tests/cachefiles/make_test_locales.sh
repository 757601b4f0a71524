#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compiles the Turkish locales that the case tests run under into OUTDIR, one
# folder each, for LOCPATH; the machine's own locales are never touched.
#
# usage: make_test_locales.sh LOCALEDEF OUTDIR
set -euo pipefail

localedef=$1
out=$2
mkdir -p "$out"
for charmap in UTF-8 ISO-8859-9; do
  target=$out/tr_TR.$charmap
  # Status 1 means warnings only; the locale is written all the same.
  rc=0
  "$localedef" --no-archive -c -i tr_TR -f "$charmap" "$target" || rc=$?
  if [ "$rc" -gt 1 ] || [ ! -f "$target/LC_CTYPE" ]; then
    echo "make_test_locales: localedef could not make $target (status $rc)" >&2
    exit 1
  fi
done
