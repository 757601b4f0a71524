#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Per-realm cache files that the verified open must refuse, with no domain
# files to fall back on: kinit finds no KDC. A file of user id 4 is trusted.
#
# usage: 6_hostile_files.sh links|owners
#   links   a symbolic link, mode 0666, a second hard link; a plain file
#           beside them shows that the plug-in is there to refuse them
#   owners  owner user id 5 refused, user id 4 accepted (needs real root)
# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"

good=$(realm_entries 127.0.0.1)

plain_file() { write_cache_file "$realm_file" "$good"; }
symbolic_link() {
  write_cache_file "$cache_dir/elsewhere" "$good"
  ln -s "$cache_dir/elsewhere" "$realm_file"
}
writable_by_others() {
  write_cache_file "$realm_file" "$good"
  chmod 0666 "$realm_file"
}
second_link() {
  write_cache_file "$realm_file" "$good"
  ln "$realm_file" "$cache_dir/second-link"
}
owned_by_5() {
  write_cache_file "$realm_file" "$good"
  chown 5 "$realm_file"
}
owned_by_4() {
  write_cache_file "$realm_file" "$good"
  chown 4 "$realm_file"
}

# cases: case | expected outcome
case ${1:-} in
  links)
    declare -A cases=([plain_file]=trusted [symbolic_link]=refused [writable_by_others]=refused
      [second_link]=refused)
    ;;
  owners)
    probe=$cache_dir/probe
    : >"$probe"
    if ! chown 5 "$probe" 2>/dev/null; then
      echo "skipped: user id 5 does not exist in this user namespace; run as real root"
      exit 77
    fi
    rm -f "$probe"
    declare -A cases=([owned_by_5]=refused [owned_by_4]=trusted)
    ;;
  *) echo "usage: $0 links|owners" >&2; exit 2 ;;
esac

for name in "${!cases[@]}"; do
  find "$cache_dir" -mindepth 1 -delete
  "$name"
  if [ "${cases[$name]}" = refused ]; then
    expect_kdc_not_found "$name"
  else
    expect_kinit_works "$ZEL_E2E_PASSWORD" "$name"
  fi
  echo "$name: ${cases[$name]}"
done
