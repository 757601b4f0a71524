#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/lint.sh in an unpacked source package, which has no .git, must
# check the very files it checks in the clone (its --list, check by check:
# whether they pass is the test command's own lint step); in a tree that
# holds nothing but itself it must fail on the empty lists rather than pass.
#
# usage: lint_from_source_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
if [ ! -e "$source_dir/.git" ]; then
  echo "skipped: $source_dir is no clone, so there is no git list to compare with"
  exit 77
fi
work=$(mktemp -d /tmp/zel-lint-source.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck source=copy_clean_tree.sh
source "$(dirname "$0")/copy_clean_tree.sh"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
copy_clean_tree "$source_dir" "$work/zel-srv-locator-$version"
(cd "$work" && dpkg-source -b "zel-srv-locator-$version") >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; exit 1; }
dpkg-source -x "$work/zel-srv-locator_$version.dsc" "$work/unpacked" >>"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; exit 1; }

bash "$source_dir/scripts/lint.sh" --list >"$work/clone.list"
bash "$work/unpacked/scripts/lint.sh" --list >"$work/source-package.list"
for check in clang-format clang-tidy shellcheck licence; do
  count=$(grep -c "^$check " "$work/clone.list" || true)
  echo "$check: $count files in the clone"
  [ "$count" -gt 0 ] || fail "lint checks no file with $check in the clone"
done
diff -u "$work/clone.list" "$work/source-package.list" ||
  fail "lint in the unpacked source package would check other files (- clone, + source package)"

mkdir -p "$work/empty/scripts"
cp "$source_dir/scripts/lint.sh" "$work/empty/scripts/"
if empty=$(bash "$work/empty/scripts/lint.sh" 2>&1); then
  fail "lint passed in a tree without sources: $empty"
fi
grep -qx 'lint: no C or C++ files found' <<<"$empty" || fail "lint in a tree without sources: $empty"

[ $failures -eq 0 ]
