#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The agent stand-in inside a setuid-root program that nobody runs, with
# QUOR_STANDIN_RECORD naming a file in a folder only root may write and
# QUOR_STANDIN_SCRIPT a script that changes both answers: nothing may be
# recorded and the script must change nothing. The same program run by
# root, which gains nothing by the setuid bit and so runs outside secure
# mode, is the control: it records and follows the script, so that the
# checks above can fail.
#
# usage: secure_mode_test.sh RUNNER PROBE STANDIN_DIR:AGENT_LIBDIR
set -euo pipefail

if [ -z "${ZEL_NS_ROOT:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: a setuid-root program run by another user needs root"
    exit 77
  fi
  exec "$1" --agent-lib "$3" -- "$0" "$@"
fi
probe=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A tmpfs of its own, so that the setuid bit works whatever the runner's
# scratch folder is mounted with; it ends with the namespace.
bin=$ZEL_NS_ROOT/bin
mkdir "$bin"
mount -t tmpfs -o mode=0755,suid zel-suid "$bin"
case ,$(findmnt -no OPTIONS --mountpoint "$bin"), in
  *,nosuid,*) fail "$bin is mounted nosuid" ;;
esac
install -o root -g root -m 4755 "$probe" "$bin/probe"

protected=$ZEL_NS_ROOT/protected
mkdir -m 0755 "$protected"
record=$protected/record
script=$ZEL_NS_ROOT/script
printf 'self 7\nsession open\n' >"$script"
chmod 0644 "$script"
export QUOR_STANDIN_RECORD=$record QUOR_STANDIN_SCRIPT=$script

as_nobody=$(setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$bin/probe") ||
  fail "the probe failed as nobody"
[ ! -e "$record" ] || fail "the stand-in recorded inside a setuid program: $(cat "$record")"
[ "$as_nobody" = "euid 0 secure 1 self 0 session none" ] ||
  fail "as nobody, setuid root: $as_nobody"

as_root=$("$bin/probe") || fail "the probe failed as root"
[ "$as_root" = "euid 0 secure 0 self 7 session open" ] || fail "as root: $as_root"
[ -f "$record" ] || fail "the control recorded nothing"
grep -qx 'zelIsSelfTolvanex -> 7' "$record" || fail "the control's record: $(cat "$record")"
echo "inside a setuid program the stand-in records nothing and reads no script"
