#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on any formatting difference in the tracked C and C++ files, any
# clang-tidy finding in the production code, any shellcheck finding in a
# tracked shell script, and any source without its licence line. Runs from
# any folder; touches nothing in the tree.
# ZEL_JOBS sets how many clang-tidy runs go at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEL_JOBS:-$(nproc)}
failed=()

step() { printf '=== %s\n' "$*"; }

step "clang-format"
mapfile -t sources < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}" || failed+=(clang-format)

step "clang-tidy: production code"
# The compile commands of a plug-in-only build, in a folder of this run alone.
work=$(mktemp -d /tmp/zel-lint.XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
mapfile -t production < <(git ls-files ':(glob)locator/*.cpp' ':(glob)cachefiles/*.cpp' \
  ':(glob)safefile/*.cpp' ':(glob)support/*.cpp' ':(glob)explain/*.cpp' ':(glob)buildtools/*.cpp')
printf '%s\0' "${production[@]}" |
  xargs -0 -n 4 -P "$jobs" clang-tidy -p "$work" --quiet --warnings-as-errors='*' \
    2>"$work/tidy.err" || failed+=(clang-tidy)
# Without the counts of findings in system headers that it leaves out.
grep -v 'warnings\? generated\.$' "$work/tidy.err" >&2 || true

step "shellcheck"
# By extension, and by a shell in the first line for scripts without one.
mapfile -t scripts < <(
  git ls-files | while IFS= read -r file; do
    case $file in
      *.sh) echo "$file" ;;
      *) [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b' && echo "$file" ;;
    esac
  done
)
shellcheck -x --source-path=SCRIPTDIR "${scripts[@]}" || failed+=(shellcheck)

step "licence lines"
# Every source, header, script, CMake file and man page says its licence
# near the top, where a reader and the packaging tools look for it.
mapfile -t licensed < <(
  {
    git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' '*.map' '*.8' \
      '*CMakeLists.txt' debian/rules 'debian/tests/*' ':!:debian/tests/control'
    printf '%s\n' "${scripts[@]}"
  } | sort -u
)
unlicensed=()
for file in "${licensed[@]}"; do
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || unlicensed+=("$file")
done
if [ ${#unlicensed[@]} -gt 0 ]; then
  printf '%s: no SPDX-License-Identifier line in its first three lines\n' "${unlicensed[@]}" >&2
  failed+=(licence)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: failed: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean (${#sources[@]} C/C++ files, ${#production[@]} checked by clang-tidy, ${#scripts[@]} shell scripts, ${#licensed[@]} licensed files)"
