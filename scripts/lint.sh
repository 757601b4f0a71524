#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on any formatting difference in the tracked C and C++ files, any
# clang-tidy finding in the production code, any shellcheck finding in a
# tracked shell script, and any source without its licence line. Runs from
# any folder, in a clone or in an unpacked source package; touches nothing in
# the tree. With --list it prints, check by check, the files it would
# check, and checks nothing.
# ZEL_JOBS sets how many clang-tidy runs go at once (default: one a core).
set -euo pipefail
cd "$(dirname "$0")/.."
list_only=''
[ "${1:-}" = --list ] && list_only=1
jobs=${ZEL_JOBS:-$(nproc)}
failed=()

step() { printf '=== %s\n' "$*"; }

# The files of the source: git's list in a clone; in an unpacked source
# package, which has no .git, every file but those of build folders: CMake's,
# and the ones debhelper makes in debian/ (only source/ and tests/ there are
# the package's own).
source_files() {
  if [ -e .git ]; then
    git ls-files
  else
    find . \( -name .git -o -exec test -e '{}/CMakeCache.txt' \; \
      -o -path './debian/*' -type d ! -path ./debian/source ! -path ./debian/tests \) -prune \
      -o -type f -print | sed 's|^\./||' | sort
  fi
}
mapfile -t all_files < <(source_files)
if [ ${#all_files[@]} -eq 0 ]; then
  echo "lint: no files to check in $PWD" >&2
  exit 1
fi
# The files whose path matches one of the glob patterns; * matches / too.
matching() {
  local file pattern
  for file in "${all_files[@]}"; do
    for pattern in "$@"; do
      # shellcheck disable=SC2053 # the pattern is a glob on purpose
      if [[ $file == $pattern ]]; then
        echo "$file"
        break
      fi
    done
  done
}

# A check with nothing to check must not pass.
none() {
  echo "lint: no $1 found" >&2
  failed+=("$1")
}

mapfile -t sources < <(matching '*.c' '*.cc' '*.cpp' '*.h')
mapfile -t production < <(matching 'locator/*.cpp' 'cachefiles/*.cpp' 'safefile/*.cpp' \
  'support/*.cpp' 'explain/*.cpp' 'buildtools/*.cpp' | grep -v '/.*/')
# By extension, and by a shell in the first line for scripts without one.
mapfile -t scripts < <(
  for file in "${all_files[@]}"; do
    case $file in
      *.sh) echo "$file" ;;
      *) [ -f "$file" ] && head -n 1 "$file" | grep -qE '^#!.*\b(ba|da)?sh\b' && echo "$file" ;;
    esac
  done
)
# Every source, header, script, CMake file and man page says its licence
# near the top, where a reader and the packaging tools look for it.
mapfile -t licensed < <(
  {
    matching '*.c' '*.cc' '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' '*.map' '*.8' \
      '*CMakeLists.txt' debian/rules 'debian/tests/*' | grep -vx debian/tests/control
    printf '%s\n' "${scripts[@]}"
  } | sort -u
)

# "CHECK FILE" a line.
list() {
  local check=$1 file
  shift
  for file in "$@"; do printf '%s %s\n' "$check" "$file"; done
}
if [ -n "$list_only" ]; then
  list clang-format "${sources[@]}"
  list clang-tidy "${production[@]}"
  list shellcheck "${scripts[@]}"
  list licence "${licensed[@]}"
  exit 0
fi

step "clang-format"
if [ ${#sources[@]} -eq 0 ]; then
  none "C or C++ files"
else
  clang-format --dry-run -Werror "${sources[@]}" || failed+=(clang-format)
fi

step "clang-tidy: production code"
# The compile commands of a plug-in-only build, in a folder of this run alone.
work=$(mktemp -d /tmp/zel-lint.XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
[ ${#production[@]} -gt 0 ] || none "production code"
printf '%s\0' "${production[@]}" |
  xargs -0 -n 4 -P "$jobs" clang-tidy -p "$work" --quiet --warnings-as-errors='*' \
    2>"$work/tidy.err" || failed+=(clang-tidy)
# Without the counts of findings in system headers that it leaves out.
grep -v 'warnings\? generated\.$' "$work/tidy.err" >&2 || true

step "shellcheck"
if [ ${#scripts[@]} -eq 0 ]; then
  none "shell scripts"
else
  shellcheck -x --source-path=SCRIPTDIR "${scripts[@]}" || failed+=(shellcheck)
fi

step "licence lines"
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
