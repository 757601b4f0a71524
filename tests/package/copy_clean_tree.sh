# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the package tests.

# copy_clean_tree SOURCE_DIR TO: what a commit of the tree would hold, with
# the working tree's contents, so that no build folder or stray file goes
# into a package. Without git (an unpacked tarball), everything but the
# folders CMake has built into.
copy_clean_tree() {
  local from=$1 to=$2 file
  mkdir "$to"
  if git -C "$from" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$from" ls-files -z --cached | while IFS= read -r -d '' file; do
      [ -e "$from/$file" ] || [ -L "$from/$file" ] || continue
      printf '%s\0' "$file"
    done | tar -C "$from" --null -T - -cf - | tar -C "$to" -xf -
  else
    local excludes=(--exclude=./.git) cache
    while IFS= read -r -d '' cache; do
      excludes+=("--exclude=./$(dirname "${cache#"$from"/}")")
    done < <(find "$from" -name CMakeCache.txt -print0)
    tar -C "$from" "${excludes[@]}" -cf - . | tar -C "$to" -xf -
  fi
}
