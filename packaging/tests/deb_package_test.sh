#!/usr/bin/env bash
# Builds the Debian package from the build folder with cpack, checks what it
# holds and what it depends on, unpacks it into a throwaway root, and runs the
# packaged plug-in and explain command: the explain command against a cache
# file, then end-to-end scenario 2 (kinit and kpasswd through the per-realm
# file) with the real KDC of tests/e2e/harness.sh.
#
# usage: deb_package_test.sh SOURCE_DIR BUILD_DIR PLUGIN_DIR
#   PLUGIN_DIR  the Kerberos library's plug-in folder, as the package installs it
set -euo pipefail

source_dir=$1 build_dir=$2 plugin_dir=$3
work=$(mktemp -d /tmp/zel-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

# Exactly these files, nothing of the agent stand-in or the tests.
expected_files=$(printf '%s\n' \
  ".$plugin_dir/zel_srv_locator.so" \
  "./usr/sbin/zel-locator-explain" \
  "./usr/share/man/man8/zel-locator-explain.8.gz" \
  "./usr/share/man/man8/zel_srv_locator.8.gz" | sort)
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

# Stripping for the package must keep the plug-in's outward face.
dynamic=$(readelf -d "$plugin")
for line in 'NEEDED.*\[libquor\.so\.0\]' 'RPATH.*\[/usr/share/quellordix/lib64\]' \
            'RUNPATH.*\[/usr/share/quellordix/lib64\]' 'SONAME.*\[zel_srv_locator\.so\]'; do
  grep -Eq "$line" <<<"$dynamic" || fail "packaged plug-in lacks $line"
done
zcat "$root/usr/share/man/man8/zel-locator-explain.8.gz" | grep -q '^\.TH ZEL-LOCATOR-EXPLAIN 8' ||
  fail "man page is not the explain command's"

# The packaged command loads the packaged plug-in from its built-in folder.
explained=$("$source_dir/tests/namespace/run_in_namespace.sh" \
  --agent-lib "$build_dir/agent_standin/lib64" --plugin-dir "$root$plugin_dir:$plugin_dir" -- \
  bash -c 'printf "KDC:127.0.0.1,KPASSWD:127.0.0.1," >/var/quellordix/kset.dc.zel.e2e.test &&
           "$1" ZEL.E2E.TEST; echo "exit $?"' explain "$explain") || true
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
