#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the way Debian does, with dpkg-buildpackage, from
# a clean copy of the tree; runs lintian over the result; checks what the
# package holds and depends on, its debug-symbol package, and the face of the
# stripped plug-in; unpacks it into a throwaway root and runs the packaged
# explain command against a cache file, then end-to-end scenario 2 (kinit and
# kpasswd through the per-realm file) with the packaged plug-in and the real
# KDC of tests/e2e/harness.sh. Nothing is installed on the machine and nothing
# is left in the tree: every file of the run lives in one temporary folder.
#
# usage: deb_package_test.sh SOURCE_DIR BUILD_DIR PLUGIN_DIR
#   BUILD_DIR   a build of the tree, for the agent stand-in
#   PLUGIN_DIR  the Kerberos library's plug-in folder, as the package installs it
set -euo pipefail

source_dir=$1 build_dir=$2 plugin_dir=$3
# Generated into the build folder, so not there to follow.
# shellcheck source=/dev/null
source "$build_dir/layout_facts.env"
work=$(mktemp -d /tmp/zel-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null ||
    { echo "no $tool: scripts/install-deps.sh installs it" >&2; exit 1; }
done

# What a commit of the tree would hold, with the working tree's contents, so
# that no build folder or stray file goes into the package. Without git (an
# unpacked tarball), everything but the folders CMake has built into.
copy_clean_tree() {
  local to=$1 file
  mkdir "$to"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached | while IFS= read -r -d '' file; do
      [ -e "$source_dir/$file" ] || [ -L "$source_dir/$file" ] || continue
      printf '%s\0' "$file"
    done | tar -C "$source_dir" --null -T - -cf - | tar -C "$to" -xf -
  else
    local excludes=(--exclude=./.git) cache
    while IFS= read -r -d '' cache; do
      excludes+=("--exclude=./$(dirname "${cache#"$source_dir"/}")")
    done < <(find "$source_dir" -name CMakeCache.txt -print0)
    tar -C "$source_dir" "${excludes[@]}" -cf - . | tar -C "$to" -xf -
  fi
}

src=$work/src
copy_clean_tree "$src"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  tail -n 80 "$work/build.log" >&2
  exit 1
fi
grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$work/build.log" || fail "the package build ran no unit test"

shopt -s nullglob
changes=("$work"/zel-srv-locator_*.changes)
debs=("$work"/zel-srv-locator_*.deb)
dbgsyms=("$work"/zel-srv-locator-dbgsym_*.*deb)
shopt -u nullglob
if [ ${#changes[@]} -ne 1 ] || [ ${#debs[@]} -ne 1 ]; then
  echo "expected one .changes and one package, got: ${changes[*]} ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
[ ${#dbgsyms[@]} -eq 1 ] || fail "expected one debug-symbol package, got: ${dbgsyms[*]:-none}"

# Pedantic and informational tags are shown for the reader; errors and
# warnings fail the test.
if lintian --fail-on error,warning --pedantic --display-info "${changes[0]}" >"$work/lintian.log" 2>&1; then
  [ ! -s "$work/lintian.log" ] || { echo "lintian says:"; cat "$work/lintian.log"; }
else
  fail "lintian:"$'\n'"$(cat "$work/lintian.log")"
fi

# Exactly these files, nothing of the agent stand-in or the tests: the man
# page of every page in the tree, uncompressed byte for byte as written.
man_pages=$(cd "$src" && find . -path ./debian -prune -o -name '*.8' -print | sort)
grep -q '/zel-locator-explain\.8$' <<<"$man_pages" || fail "no explain man page in the tree: $man_pages"
expected_files=$( {
  printf '%s\n' ".$plugin_dir/zel_srv_locator.so" ./usr/sbin/zel-locator-explain \
    ./usr/share/doc/zel-srv-locator/changelog.gz ./usr/share/doc/zel-srv-locator/copyright \
    ./usr/share/lintian/overrides/zel-srv-locator
  while read -r page; do echo "./usr/share/man/man8/$(basename "$page").gz"; done <<<"$man_pages"
} | sort)
packaged_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$packaged_files" = "$expected_files" ] ||
  fail "package files:"$'\n'"$packaged_files"$'\n'"expected:"$'\n'"$expected_files"

info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
echo "Depends: $depends"
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "no versioned libc6 in Depends: $depends"
grep -Eq '(^|, )libstdc\+\+6 ' <<<"$depends" || fail "no libstdc++6 (explain command) in Depends: $depends"
! grep -qi quor <<<"$depends" || fail "the agent library leaked into Depends: $depends"
grep -q '^ Package: zel-srv-locator$' <<<"$info" || fail "package name: $info"
grep -q '^ Enhances: libkrb5-3$' <<<"$info" || fail "no Enhances: libkrb5-3"

root=$work/root
dpkg-deb -x "$deb" "$root"
plugin=$root$plugin_dir/zel_srv_locator.so
explain=$root/usr/sbin/zel-locator-explain

# Stripping for the package must keep the plug-in's outward face, and the
# distribution's flags on top of the build's own must keep it hardened and
# its calls fortified.
"$source_dir/tests/locator/check_face.sh" --hardened --fortified "$plugin" || fail "the packaged plug-in's face"
while read -r page; do
  packaged=$root/usr/share/man/man8/$(basename "$page").gz
  [ ! -f "$packaged" ] || zcat "$packaged" | cmp -s - "$src/$page" ||
    fail "packaged man page $(basename "$page") differs from $page"
done <<<"$man_pages"

# Both stripped programs have their debug information in the dbgsym package.
if [ ${#dbgsyms[@]} -eq 1 ]; then
  debug_files=$(dpkg-deb -c "${dbgsyms[0]}" | awk '{print $NF}')
  for program in "$plugin" "$explain"; do
    id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || { fail "$program has no build id"; continue; }
    grep -qxF "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$debug_files" ||
      fail "no debug information for $(basename "$program") (build id $id) in the dbgsym package"
  done
fi

# The packaged command loads the packaged plug-in from its built-in folder.
realm_file=${ZEL_LAYOUT_REALM_FILE_PATH_PREFIX}zel.e2e.test
entries=${ZEL_LAYOUT_KDC_KEY}127.0.0.1,${ZEL_LAYOUT_KPASSWD_KEY}127.0.0.1,
# shellcheck disable=SC2016 # the inner shell expands its own arguments
explained=$("$source_dir/testing/run_in_namespace.sh" \
  --agent-lib "$build_dir/agent_standin/lib64" --plugin-dir "$root$plugin_dir:$plugin_dir" -- \
  bash -c 'printf "%s" "$2" >"$3" && "$1" ZEL.E2E.TEST; echo "exit $?"' \
  explain "$explain" "$entries" "$realm_file") || true
for line in "plug-in $plugin_dir/zel_srv_locator.so" "    AF_INET SOCK_DGRAM 127.0.0.1 port 88" \
            "exit 0"; do
  grep -qxF -- "$line" <<<"$explained" || fail "packaged explain command: no line '$line' in:"$'\n'"$explained"
done

# End-to-end scenario 2 with the packaged plug-in in the Kerberos library's folder.
set +e
bash "$source_dir/tests/e2e/harness.sh" --build "$build_dir" --plugin "$plugin" -- \
  bash "$source_dir/tests/e2e/scenarios/2_realm_file.sh"
rc=$?
set -e
case $rc in
  0) ;;
  77) echo "skipped: end-to-end scenario 2 cannot run here (see above)"; exit 77 ;;
  *) fail "end-to-end scenario 2 with the packaged plug-in: exit $rc" ;;
esac

[ $failures -eq 0 ]
