#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source and binary packages the way Debian does, with
# dpkg-buildpackage, from a clean copy of the tree; runs lintian over both,
# failing on any error or warning; checks what the plug-in's and the explain
# command's packages hold and depend on, their debug-symbol packages, and the
# face of the stripped plug-in; unpacks both into a throwaway root and runs
# the packaged explain command against a cache file, then end-to-end
# scenario 2 (kinit and kpasswd through the per-realm file) with the packaged
# plug-in and the real KDC of tests/e2e/harness.sh. Nothing is installed on the machine and nothing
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

# shellcheck source=copy_clean_tree.sh
source "$(dirname "$0")/copy_clean_tree.sh"

src=$work/zel-srv-locator
copy_clean_tree "$source_dir" "$src"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1; then
  tail -n 80 "$work/build.log" >&2
  exit 1
fi
grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$work/build.log" || fail "the package build ran no unit test"

# One package of a name, or a failure naming what was there instead.
only_one() {
  local what=$1
  shift
  if [ $# -ne 1 ] || [ ! -e "$1" ]; then
    echo "expected one $what, got: $*" >&2
    exit 1
  fi
  printf '%s\n' "$1"
}
changes=$(only_one .changes "$work"/zel-srv-locator_*.changes)
plugin_deb=$(only_one "plug-in package" "$work"/zel-srv-locator_*.deb)
explain_deb=$(only_one "explain package" "$work"/zel-locator-explain_*.deb)
shopt -s nullglob
dbgsyms=("$work"/*-dbgsym_*.*deb)
shopt -u nullglob
[ ${#dbgsyms[@]} -eq 2 ] || fail "expected two debug-symbol packages, got: ${dbgsyms[*]:-none}"

# Pedantic and informational tags are shown for the reader; errors and
# warnings fail the test. The source package is in the .changes, so the
# source's own tags (control fields, autopkgtest's control) count too.
if lintian --fail-on error,warning --pedantic --display-info "$changes" >"$work/lintian.log" 2>&1; then
  [ ! -s "$work/lintian.log" ] || { echo "lintian says:"; cat "$work/lintian.log"; }
else
  fail "lintian:"$'\n'"$(cat "$work/lintian.log")"
fi

# Exactly these files in each package, nothing of the agent stand-in or the
# tests: each man page of the tree goes with what it describes.
man_pages=$(cd "$src" && find . -path ./debian -prune -o -name '*.8' -print | sort)
for page in ./locator/zel_srv_locator.8 ./explain/zel-locator-explain.8; do
  grep -qxF "$page" <<<"$man_pages" || fail "no man page $page in the tree: $man_pages"
done
[ "$(wc -l <<<"$man_pages")" -eq 2 ] || fail "a man page that no package installs: $man_pages"
expect_files() {
  local deb=$1 package expected packaged
  package=$(dpkg-deb -f "$deb" Package)
  shift
  expected=$(printf '%s\n' "$@" ./usr/share/doc/"$package"/changelog.gz \
    ./usr/share/doc/"$package"/NEWS.Debian.gz ./usr/share/doc/"$package"/copyright | sort)
  packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
  [ "$packaged" = "$expected" ] ||
    fail "files of $package:"$'\n'"$packaged"$'\n'"expected:"$'\n'"$expected"
}
expect_files "$plugin_deb" ".$plugin_dir/zel_srv_locator.so" ./usr/share/man/man8/zel_srv_locator.8.gz \
  ./usr/share/doc/zel-srv-locator/README.Debian ./usr/share/lintian/overrides/zel-srv-locator
expect_files "$explain_deb" ./usr/sbin/zel-locator-explain ./usr/share/man/man8/zel-locator-explain.8.gz

# The plug-in's package is cut as Debian cuts plug-ins: one per architecture,
# side by side, needing nothing but the C library (the agent's library comes
# with the agent); the command's package carries the C++ run-time. Both are
# in contrib, as what they need is not in Debian. The plug-in recommends the
# command, or an upgrade from the first release, which shipped both, would
# drop it; the command is Multi-Arch: foreign, so the one installed
# satisfies the plug-in of every architecture.
field() { dpkg-deb -f "$1" "$2"; }
version=$(field "$plugin_deb" Version)
plugin_depends=$(field "$plugin_deb" Depends)
explain_depends=$(field "$explain_deb" Depends)
echo "zel-srv-locator Depends: $plugin_depends"
echo "zel-locator-explain Depends: $explain_depends"
grep -Eqx 'libc6 \(>= [0-9.]+\)' <<<"$plugin_depends" || fail "plug-in package Depends: $plugin_depends"
grep -Eq "^zel-srv-locator \(= ${version//./\\.}\)(,|$)" <<<"$explain_depends" ||
  fail "the explain package does not depend on this very plug-in package: $explain_depends"
for needed in 'libc6 \(>= ' 'libstdc\+\+6 ' 'libkrb5-3 '; do
  grep -Eq "(^|, )$needed" <<<"$explain_depends" || fail "explain package Depends: no $needed: $explain_depends"
done
! grep -qi quor <<<"$plugin_depends$explain_depends" || fail "the agent library leaked into Depends"
for check in "$plugin_deb Multi-Arch same" "$plugin_deb Enhances libkrb5-26-heimdal, libkrb5-3" \
             "$plugin_deb Recommends zel-locator-explain" "$explain_deb Multi-Arch foreign" \
             "$plugin_deb Section contrib/net" "$explain_deb Section contrib/admin"; do
  read -r deb name value <<<"$check"
  [ "$(field "$deb" "$name")" = "$value" ] ||
    fail "$(basename "$deb"): $name is '$(field "$deb" "$name")', not '$value'"
done
# The command and its page moved out of the plug-in's package: the explain
# package takes them over from the first release, which shipped both, and
# from no release after the split.
first_release=$(dpkg-parsechangelog -l "$src/debian/changelog" --format rfc822 --all |
  sed -n 's/^Version: //p' | tail -n 1)
for relation in Breaks Replaces; do
  bound=$(field "$explain_deb" "$relation" | sed -n 's/^zel-srv-locator (<< \(.*\))$/\1/p')
  if [ -z "$bound" ] || ! dpkg --compare-versions "$first_release" lt "$bound" ||
     ! dpkg --compare-versions "$version" ge "$bound"; then
    fail "explain package $relation: '$(field "$explain_deb" "$relation")'" \
      "should cover $first_release and not $version"
  fi
done

root=$work/root
dpkg-deb -x "$plugin_deb" "$root"
dpkg-deb -x "$explain_deb" "$root"
plugin=$root$plugin_dir/zel_srv_locator.so
explain=$root/usr/sbin/zel-locator-explain

# Stripping for the package must keep the plug-in's outward face, and the
# distribution's flags on top of the build's own must keep it hardened and
# its calls fortified, by an import or else by the package build's compile
# lines.
compile_commands=$(find "$src" -maxdepth 2 -path "$src/obj-*/compile_commands.json" -print -quit)
"$source_dir/tests/locator/check_face.sh" --hardened --fortified \
  ${compile_commands:+--compile-commands "$compile_commands"} "$plugin" || fail "the packaged plug-in's face"
while read -r page; do
  packaged=$root/usr/share/man/man8/$(basename "$page").gz
  [ ! -f "$packaged" ] || zcat "$packaged" | cmp -s - "$src/$page" ||
    fail "packaged man page $(basename "$page") differs from $page"
done <<<"$man_pages"

# Both stripped programs have their debug information in a dbgsym package.
if [ ${#dbgsyms[@]} -eq 2 ]; then
  debug_files=$(for dbgsym in "${dbgsyms[@]}"; do dpkg-deb -c "$dbgsym"; done | awk '{print $NF}')
  for program in "$plugin" "$explain"; do
    id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || { fail "$program has no build id"; continue; }
    grep -qxF "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$debug_files" ||
      fail "no debug information for $(basename "$program") (build id $id) in a dbgsym package"
  done
fi

# The packaged command loads the packaged plug-in from its built-in folder.
realm_file=${ZEL_LAYOUT_REALM_FILE_PATH_PREFIX}zel.e2e.test
entries=${ZEL_LAYOUT_KDC_KEY}127.0.0.1,${ZEL_LAYOUT_KPASSWD_KEY}127.0.0.1,
# shellcheck disable=SC2016 # the inner shell expands its own arguments
explained=$("$source_dir/testing/run_in_namespace.sh" --layout "$build_dir/layout_facts.env" \
  --agent-lib "$build_dir/$ZEL_LAYOUT_STANDIN_DIR:$ZEL_LAYOUT_AGENT_LIBDIR" --plugin-dir "$root$plugin_dir:$plugin_dir" -- \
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
