#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One kind of answer of zel-locator-explain per case, run inside the private
namespace of testing/run_in_namespace.sh, where /var/quellordix is an
empty folder of this run alone and /etc/hosts is tests/explain/hosts.

usage: explain_cases.py CASE EXPLAIN_PROGRAM PLUGIN [EMULATOR_WORD...]
       explain_cases.py --list

A cross build's emulator command, given after PLUGIN, runs the program.

--list prints every case, CASES and the runs of RUNS, one a line as
"NAME AGENT_DIR PLUGIN_DIR"; CMake registers each line as test
explain.NAME, so that a case exists by being in the table. Two fields of a
case's row say which namespace the case runs in:
  "agent_dir": what the namespace binds over the built-in agent library
      folder: "standin" (the default, the build's agent stand-in) or "none"
      (an empty folder, no libquor.so.0 in it);
  "plugin_dir": what it binds over the Kerberos plug-in folder: "build" (the
      default, the build's plug-in folder) or "two_locators" (this plug-in,
      a declining locate plug-in beside it and a file that is no object).

Each case lays out the cache files and the agent stand-in's script, runs the
program once for text and once with --json, and checks the exit status, the
printed facts, that the --json facts say the same, that the fallback's two
lookups told the same walk, and that nothing in /var/quellordix changed.
Every case also checks that no byte outside printable ASCII reaches the
terminal, that the --json bytes parse as UTF-8 JSON, that each plug-in answer
says what the Kerberos library does next, and that a resolved host comes with
the time its resolution took.

ZEL_EXPLAIN_STANDIN_DIR names the agent stand-in's build folder, and
ZEL_LAYOUT_FACTS the build's layout_facts.env.
"""
import collections
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys


LISTING = sys.argv[1:] == ["--list"]


def layout_facts():
    """The cache-file layout as the build wrote it out (ZEL_LAYOUT_FACTS).
    The listing runs at configure time, before the build has written it, and
    needs none of it."""
    if LISTING:
        return collections.defaultdict(lambda: "0")
    facts = {}
    with open(os.environ["ZEL_LAYOUT_FACTS"]) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            facts[key.removeprefix("ZEL_LAYOUT_")] = value.strip("'")
    return facts


LAYOUT = layout_facts()
# Where the cases put their files and what they write, from the layout.
STATE = LAYOUT["STATE_DIR"].rstrip("/")
REALM_NAME = LAYOUT["REALM_FILE_PREFIX"] + "alpha.test"
DOMAIN_NAME = LAYOUT["DOMAIN_FILE_NAME"]
DC_NAME = LAYOUT["DOMAIN_CONTROLLER_FILE_NAME"]
REALM_BUFFER_SIZE = int(LAYOUT["REALM_BUFFER_SIZE"])
KDC_KEY = LAYOUT["KDC_KEY"]
KPASSWD_KEY = LAYOUT["KPASSWD_KEY"]
# The service table's names, in its order.
SERVICES = LAYOUT["SERVICES"].split()
# The paths the command must report, spelled out: taken from the layout,
# they could not catch a wrong one.
PLUGIN_DIR = os.environ.get("ZEL_KRB5_PLUGIN_DIR", "")
REALM_FILE = "/var/quellordix//kset.dc.alpha.test"
DOMAIN_FILE = "/var/quellordix//kset.domain"
DC_FILE = "/var/quellordix//kset.domaincontroller"
SKIP = 77

GOOD_ENTRIES = f"{KDC_KEY}kdc1.alpha.test,\n{KPASSWD_KEY}kpw1.alpha.test,\n"
DOMAIN_FILES = {DOMAIN_NAME: "Alpha.Test", DC_NAME: "dc.alpha.test"}


def write(name, text, mode=0o644):
    path = os.path.join(STATE, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def lay_files(files):
    for name, text in files.items():
        write(name, text)


# Each hostile set-up leaves a bad per-realm file and no domain files.
def symlink_to_good_file():
    os.symlink(write("good", GOOD_ENTRIES), os.path.join(STATE, REALM_NAME))


def world_writable():
    write(REALM_NAME, GOOD_ENTRIES, 0o666)


def two_links():
    os.link(write("good", GOOD_ENTRIES), os.path.join(STATE, REALM_NAME))


def owner_above_4():
    path = write(REALM_NAME, GOOD_ENTRIES)
    try:
        os.chown(path, 1000, 1000)
    except OSError as error:
        # Inside a user namespace of a non-root user, 1000 is not mapped.
        print(f"skipped: giving a file to user id 1000 needs root ({error})")
        sys.exit(SKIP)


def fifo():
    os.mkfifo(os.path.join(STATE, REALM_NAME), 0o644)


def empty_file():
    write(REALM_NAME, "")


def too_long_file():
    write(REALM_NAME, "x" * (REALM_BUFFER_SIZE + 885))


def no_state_folder():
    """The agent never ran: its state folder is not there at all."""
    subprocess.run(["umount", STATE], check=True)
    os.rmdir(STATE)


def resolver_message(host):
    """What the resolver itself says of host, asked here, not by the command."""
    try:
        socket.getaddrinfo(host, 88, socket.AF_INET)
    except socket.gaierror as error:
        return error.strerror
    return None


def first_in_folder():
    """The locate plug-in the Kerberos library asks first: by the byte order
    of the names (MIT krb5 1.21 on), else in the folder's own order, which
    os.listdir keeps as readdir gives it."""
    folder = os.environ["ZEL_KRB5_PLUGIN_DIR"]
    objects = [n for n in os.listdir(folder) if n.endswith(".so")]
    if os.environ["ZEL_KRB5_ASKS_PLUGINS_BY_NAME"] == "1":
        objects.sort(key=os.fsencode)
    return os.path.join(folder, objects[0])


def lay_other_first(other, ours):
    """A plug-in folder of this run, bound over the Kerberos library's, in
    which it asks the object at other before this plug-in. Both names sort
    before this plug-in's; for the folder's own order, this plug-in is
    copied again, and so placed anew, until the other comes first."""
    folder = os.path.join(os.environ["ZEL_NS_ROOT"], "plugins")
    os.mkdir(folder)
    shutil.copy(ours, folder)
    shutil.copy(other, folder)
    subprocess.run(["mount", "--bind", folder, os.environ["ZEL_KRB5_PLUGIN_DIR"]], check=True)
    for _ in range(2):
        if first_in_folder() == os.path.join(os.environ["ZEL_KRB5_PLUGIN_DIR"],
                                             os.path.basename(other)):
            return
        os.remove(os.path.join(folder, os.path.basename(ours)))
        shutil.copy(ours, folder)
    raise RuntimeError(f"cannot lay out {folder} with {other} asked first")


def sssd_kdcinfo():
    """SSSD's plug-in answers from the file its daemon writes for the realm."""
    os.makedirs("/var/lib/sss/pubconf")
    with open("/var/lib/sss/pubconf/kdcinfo.ALPHA.TEST", "w") as f:
        f.write("127.0.0.9")


def hostile_names():
    """A symbolic link whose target and a domain file whose text hold a
    terminal escape sequence and bytes that are not UTF-8."""
    target = os.path.join(STATE.encode(), b"good\x1b[2J\xff")
    with open(target, "wb") as f:
        f.write(GOOD_ENTRIES.encode())
    os.symlink(target, os.path.join(STATE.encode(), REALM_NAME.encode()))
    domain_file = os.path.join(STATE, DOMAIN_NAME)
    with open(domain_file, "wb") as f:
        f.write(HOSTILE_DOMAIN)
    os.chmod(domain_file, 0o644)


AGENT_LIBDIR = LAYOUT["AGENT_LIBDIR"]
# A machine other than this one's, by ELF machine number and the command's name for it.
FOREIGN_MACHINE = (62, "x86-64 (amd64)") if os.uname().machine == "aarch64" else \
    (183, "AArch64 (arm64)")


def foreign_agent_library():
    """The stand-in with its ELF header saying another machine, in a folder of
    this case alone mounted over the agent's."""
    with open(os.path.join(os.environ["ZEL_EXPLAIN_STANDIN_DIR"], "libquor.so.0"), "rb") as f:
        image = bytearray(f.read())
    image[18:20] = FOREIGN_MACHINE[0].to_bytes(2, "little")
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", AGENT_LIBDIR], check=True)
    with open(os.path.join(AGENT_LIBDIR, "libquor.so.0"), "wb") as f:
        f.write(image)


def decoy_on_library_path():
    """A declining locate plug-in under the plug-in's name on LD_LIBRARY_PATH,
    and an empty current folder."""
    root = os.environ["ZEL_NS_ROOT"]
    for name in ("decoy", "empty"):
        os.makedirs(os.path.join(root, name), exist_ok=True)
    with open(os.environ["ZEL_EXPLAIN_DECOY"], "rb") as f, \
            open(os.path.join(root, "decoy", "zel_srv_locator.so"), "wb") as out:
        out.write(f.read())
    os.environ["LD_LIBRARY_PATH"] = os.path.join(root, "decoy")


HOSTILE_DOMAIN = b"alpha\x1b]0;owned\x07\xc3("

# After a decline the library's next step follows krb5.conf: the case's
# "after_decline" word, or "dns" for the empty krb5.conf every other case
# gets (no lines for the realm, DNS look-ups on by default).
NO_HANDLE = -1765328135
NEXT_STEPS = {0: "tries_addresses", -1765328358: "client_stops"}
DEFAULT_AFTER_DECLINE = "dns"


def expected_step(result, case):
    if result == NO_HANDLE:
        return case.get("after_decline", DEFAULT_AFTER_DECLINE)
    return NEXT_STEPS.get(result, "client_stops")


def plugin_folder_conf(text):
    """A krb5.conf whose {plugin_folder} is the folder of the plug-in the
    case loads."""
    return lambda plugin: text.format(plugin_folder=os.path.dirname(plugin))


def needs_heimdal():
    """Skips the case, with a reason, where Heimdal's library of the machine
    the command is built for is not installed; it lives in the Kerberos
    library's own library folder."""
    libdir = os.path.dirname(os.path.dirname(os.path.dirname(os.environ["ZEL_KRB5_PLUGIN_DIR"])))
    if not os.path.exists(os.path.join(libdir, "libkrb5.so.26")):
        print(f"skipped: Heimdal's libkrb5.so.26 is not in {libdir} (scripts/install-deps.sh)")
        sys.exit(SKIP)


def trailing_blank(blank, key, name, guess="written with echo?"):
    """A bare host with what echo or an editor leaves at its end."""
    return {
        "files": {REALM_NAME: "kdc1.alpha.test" + blank},
        "exit": 1,
        "text": [f"hint: the host ends in {name} ({guess})",
                 "lookup SOCK_DGRAM: KRB5KDC_ERR_SERVER_NOMATCH"],
        "json": {"fallback.host_ends_in": key, "fallback.host": "kdc1.alpha.test" + blank},
    }


def refused(status, reason, setup, extra_files=None, exit_status=1):
    """A per-realm file the strict open (or the reader) refuses."""
    files = dict(extra_files or {})
    return {
        "setup": setup,
        "files": files,
        "exit": exit_status,
        "text": [f"1. {REALM_FILE}: not read: {status}: {reason}"],
        "json": {"fallback.files.0.read": False, "fallback.files.0.status": status},
    }


CASES = {
    # The agent answers: its list reaches the Kerberos library unchanged.
    "agent_list": {
        "agent": "status * 0\naddr * 127.0.0.5 88 dgram\naddr * 127.0.0.6 88 stream\n",
        "installed_plugin": True,
        "exit": 0,
        "text": [
            "lookup SOCK_DGRAM: 0, 2 addresses",
            "    AF_INET SOCK_DGRAM 127.0.0.5 port 88",
            "    AF_INET SOCK_STREAM 127.0.0.6 port 88\n"
            "    next: the Kerberos library sends its request to these addresses, in order",
            f"1. {REALM_FILE}: not read: SAFE_NOT_FOUND: no such file",
            f"2. {DOMAIN_FILE}: not read: SAFE_NOT_FOUND",
            "no host: the cache files have nothing for this realm",
            "lookup_from_cache SOCK_DGRAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses",
            "SOCK_DGRAM: agent status 0 (answered), 2 addresses\n"
            "    AF_INET SOCK_DGRAM 127.0.0.5 port 88",
            "source SOCK_DGRAM: the agent's answer (status 0)",
        ],
        "json": {
            "plugin.loaded": True,
            "agent.session_opened": True,
            "agent.lookups.1.source": "agent",
            "agent.lookups.1.addresses.1.address": "127.0.0.6",
            "plugin.lookups.1.socket_type": "SOCK_STREAM",
            "plugin.lookups.1.addresses.0.address": "127.0.0.5",
            "plugin.lookups.1.addresses.1.socket_type": "SOCK_STREAM",
            "fallback.host_rule": None,
            "found_addresses": True,
        },
    },
    "realm_entry": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "service": "kpasswd",
        "exit": 0,
        "text": [
            f"1. {REALM_FILE}: read (46 bytes)",
            'host "kpw1.alpha.test" from the "KPASSWD:" entry, port 464',
            "    AF_INET SOCK_DGRAM 127.0.0.22 port 464",
            "    AF_INET SOCK_STREAM 127.0.0.22 port 464",
            "no session opened: every lookup goes to the cache files",
            "source SOCK_STREAM: the cache-file fallback (no session)",
        ],
        "json": {
            "service": "kpasswd",
            "fallback.files.1": None,
            "fallback.host_rule": "entry",
            "fallback.entry_key": "KPASSWD:",
            "fallback.host": "kpw1.alpha.test",
            "fallback.port": 464,
            "agent.session_opened": False,
            "agent.lookups.0.agent_asked": False,
            "agent.lookups.1.source": "cache_files",
            "plugin.lookups.0.result_name": "0",
            "plugin.lookups.0.addresses.0.port": 464,
            "realm_has_lower_case": False,
            "fallback.whole_text_reason": None,
        },
        "absent": ["note: realms are case-sensitive"],
    },
    # Realms are looked up lowered; a bare host name serves every service.
    "whole_text_host": {
        "files": {REALM_NAME: "kdc1.alpha.test"},
        "realm": "Alpha.TEST",
        "service": "master_kdc",
        "exit": 0,
        "text": [
            'realm lowered: "alpha.test"',
            'host "kdc1.alpha.test", the whole text (no "KDC:" entry in the file), port 88',
            "    AF_INET SOCK_DGRAM 127.0.0.21 port 88",
            # Asked for as written, so a mistyped realm can still be found here.
            "note: realms are case-sensitive, and the Kerberos library asks for the realm as "
            "written",
        ],
        "json": {"fallback.host_rule": "whole_text", "fallback.port": 88,
                 "fallback.whole_text_reason": "no_entry", "realm_has_lower_case": True},
    },
    "domain_controller": {
        "files": DOMAIN_FILES,
        "exit": 0,
        "text": [
            f"1. {REALM_FILE}: not read: SAFE_NOT_FOUND",
            f"2. {DOMAIN_FILE}: read (10 bytes)",
            f"3. {DC_FILE}: read (13 bytes)",
            'domain "Alpha.Test" matches the lowered realm',
            'host "dc.alpha.test" from the domain-controller file, port 88',
            "    AF_INET SOCK_STREAM 127.0.0.31 port 88",
        ],
        "json": {
            "fallback.domain.matches": True,
            "fallback.host_rule": "domain_controller",
            "plugin.lookups.1.addresses.0.address": "127.0.0.31",
        },
    },
    # A trailing newline is the usual mistake: the domain no longer matches.
    "domain_mismatch": {
        "files": {DOMAIN_NAME: "alpha.test\n", DC_NAME: "dc.alpha.test"},
        "exit": 1,
        "text": [
            'domain "alpha.test\\n" does not match the lowered realm',
            "hint: the domain ends in a newline (written with echo?)",
            "lookup SOCK_DGRAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses",
        ],
        "json": {"fallback.domain.text": "alpha.test\n", "fallback.domain.ends_in": "newline",
                 "fallback.files.2": None},
    },
    # A slash would lead out of the state folder: only the domain files count.
    "realm_with_slash": {
        "files": {DOMAIN_NAME: "alpha/test", DC_NAME: "dc.alpha.test"},
        "realm": "ALPHA/TEST",
        "exit": 0,
        "text": [
            "1. /var/quellordix//kset.dc.alpha/test: not tried: the realm contains a slash",
            f"2. {DOMAIN_FILE}: read (10 bytes)",
            'host "dc.alpha.test" from the domain-controller file, port 88',
        ],
        "json": {"fallback.files.0.skipped": True, "fallback.host_rule": "domain_controller"},
    },
    "unresolvable_host": {
        "files": {REALM_NAME: KDC_KEY + "nowhere.invalid,"},
        "exit": 1,
        "text": ["lookup SOCK_DGRAM: KRB5KDC_ERR_SERVER_NOMATCH, 0 addresses\n"
                 "    next: the client stops with this error, which MIT's tools show as "
                 "\"Requested server and ticket don't match\"",
                 f'"nowhere.invalid" does not resolve: {resolver_message("nowhere.invalid")}; '
                 "correct the name in the file"],
        "json": {"plugin.lookups.0.result": -1765328358, "fallback.host": "nowhere.invalid",
                 "fallback.host_ends_in": None,
                 "fallback.resolve.0.error": resolver_message("nowhere.invalid"),
                 "fallback.resolve.1.error": resolver_message("nowhere.invalid")},
    },
    # A key whose value has no comma after it is no entry: the whole text
    # names the host, and that text does not resolve.
    "entry_without_comma": {
        "files": {REALM_NAME: KDC_KEY + "kdc1.alpha.test"},
        "exit": 1,
        "text": [f'host "{KDC_KEY}kdc1.alpha.test", the whole text: the "{KDC_KEY}" entry has '
                 "no comma after its value, so it does not count, port 88",
                 f'hint: end the entry\'s value with a comma, as in "{KDC_KEY}host,"'],
        "json": {"fallback.host_rule": "whole_text",
                 "fallback.whole_text_reason": "no_comma_after_value"},
    },
    "entry_trailing_space": {
        "files": {REALM_NAME: KDC_KEY + "kdc1.alpha.test ,\n"},
        "exit": 1,
        "text": [f'host "kdc1.alpha.test " from the "{KDC_KEY}" entry, port 88',
                 f'hint: the "{KDC_KEY}" entry\'s value ends in a space (written with echo?); '
                 "put the comma right after the host name"],
        "json": {"fallback.host_rule": "entry", "fallback.host_ends_in": "space"},
    },
    "symlink": refused("SAFE_IS_SYMLINK", f"a symbolic link to {STATE}/good", symlink_to_good_file),
    # A refused per-realm file sends the fallback on to the domain files.
    "world_writable": dict(
        refused("SAFE_WORLD_WRITABLE", "writable by others (mode 0666)", world_writable,
                DOMAIN_FILES, exit_status=0),
        json={"fallback.files.0.status": "SAFE_WORLD_WRITABLE",
              "fallback.host_rule": "domain_controller"}),
    "two_links": refused("SAFE_MULTIPLE_LINKS", "has 2 hard links", two_links),
    "owner_above_4": refused("SAFE_BAD_OWNER", "owned by user id 1000; only 0 to 4 are trusted",
                             owner_above_4),
    "not_regular": refused("SAFE_NOT_REGULAR", "not a regular file but a FIFO", fifo),
    # Files that passed the open but are refused for their length: the
    # reason alone, no status that says OK.
    "empty": {
        "setup": empty_file,
        "exit": 1,
        "text": [f"1. {REALM_FILE}: not read: empty: counts as missing\n"],
        "json": {"fallback.files.0.status": None,
                 "fallback.files.0.reason": "empty: counts as missing"},
        "absent": ["SAFE_OK"],
    },
    "too_long": {
        "setup": too_long_file,
        "exit": 1,
        "text": [f"1. {REALM_FILE}: not read: {REALM_BUFFER_SIZE + 885} bytes; at most "
                 f"{REALM_BUFFER_SIZE - 1} are read\n"],
        "json": {"fallback.files.0.status": None},
        "absent": ["SAFE_OK"],
    },
    "no_state_folder": {
        "setup": no_state_folder,
        "exit": 1,
        "text": ["the agent's state folder /var/quellordix/ does not exist, so there are no "
                 "cache files"],
        "absent": ["no such file", "1. "],
        "json": {"fallback.state_dir_missing": True, "fallback.files.0.status": "SAFE_NOT_FOUND"},
    },
    "missing": {
        "exit": 1,
        "text": [
            f"1. {REALM_FILE}: not read: SAFE_NOT_FOUND: no such file",
            f"2. {DOMAIN_FILE}: not read: SAFE_NOT_FOUND: no such file",
            "lookup SOCK_STREAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses\n"
            "    next: not handled: the realm has no kdc lines in krb5.conf, so the Kerberos "
            "library asks DNS for _kerberos URI and SRV records",
            "result: the plug-in handed out no address",
        ],
        "json": {"fallback.files.1.status": "SAFE_NOT_FOUND", "found_addresses": False},
    },
    # Status 36: the plug-in declines although the fallback has an answer.
    "agent_declines": {
        "agent": "status * 36\n",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": [
            "lookup SOCK_DGRAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses",
            "    AF_INET SOCK_DGRAM 127.0.0.21 port 88",
            "SOCK_DGRAM: agent status 36 (declined): the plug-in declines without reading the "
            "cache files",
            "source SOCK_STREAM: the agent declined, so the plug-in declines without reading the "
            "cache files (status 36)",
        ],
        "json": {"agent.lookups.0.status": 36, "agent.lookups.1.source": "agent_declined",
                 "agent.lookups.0.fallback_asked": False, "fallback.results.0.result": 0},
    },
    "agent_itself": {
        "agent": "self 1\n",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": ["init: -1 (this process counts as the agent itself: the plug-in stays out)\n"
                 "    next: the Kerberos library leaves the plug-in out: the realm has no kdc "
                 "lines in krb5.conf, so the Kerberos library asks DNS"],
        "json": {"plugin.init_result": -1, "plugin.lookups": [], "agent.is_agent_itself": True,
                 "agent.lookups": [], "plugin.next.step": "dns"},
    },
    "plugin_path_without_file": {
        "plugin": "/nonexistent/zel_srv_locator.so",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": ["not loadable: /nonexistent/zel_srv_locator.so: cannot open shared object file"],
        "json": {"plugin.loaded": False, "fallback.host": "kdc1.alpha.test",
                 "plugin.next.step": "dns", "plugin.agent_library_missing": False,
                 "fallback.used": False},
    },
    # Options may follow the operands.
    "options_after_realm": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "options_last": True,
        "service": "kpasswd",
        "exit": 0,
        "text": ['host "kpw1.alpha.test" from the "KPASSWD:" entry, port 464'],
        "json": {"service": "kpasswd", "fallback.host": "kpw1.alpha.test"},
    },
    "hostile_bytes": {
        "setup": hostile_names,
        "exit": 1,
        "text": [f"1. {REALM_FILE}: not read: SAFE_IS_SYMLINK: a symbolic link to "
                 f"{STATE}/good\\x1b[2J\\xff",
                 'domain "alpha\\x1b]0;owned\\x07\\xc3(" does not match'],
        "json": {"fallback.files.0.status": "SAFE_IS_SYMLINK"},
        # Encoding as ISO 8859-1 gives back the exact bytes.
        "bytes": {"fallback.domain.text": HOSTILE_DOMAIN,
                  "fallback.files.0.reason":
                      b"a symbolic link to " + STATE.encode() + b"/good\x1b[2J\xff"},
    },
    "trailing_newline": trailing_blank("\n", "newline", "a newline"),
    "trailing_carriage_return": trailing_blank("\r", "carriage_return", "a carriage return"),
    "trailing_space": trailing_blank(" ", "space", "a space"),
    "trailing_carriage_return_newline": trailing_blank(
        "\r\n", "carriage_return_newline", "a carriage return and newline", "written on Windows?"),
    # The threshold knob drives the warning without a stalling name server.
    "slow_resolve": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "env": {"ZEL_EXPLAIN_SLOW_RESOLVE_MS": "0"},
        "exit": 0,
        "text": ["warning: resolving took longer than 0.000 ms: an unreachable name server"],
        "json": {"slow_resolve": True, "slow_resolve_after_microseconds": 0},
    },
    "quick_resolve": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "env": {"ZEL_EXPLAIN_SLOW_RESOLVE_MS": "3600000"},
        "exit": 0,
        "absent": ["warning: resolving"],
        "json": {"slow_resolve": False, "slow_resolve_after_microseconds": 3600000000},
        "text": [],
    },
    # With an empty agent library folder, the plug-in from the build tree
    # loads only with the stand-in given to --agent-lib.
    "agent_lib_build_tree": {
        "agent_dir": "none",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "agent_lib": "standin",
        "exit": 0,
        "text": ["libquor.so.0 loaded first\n  loaded; service_locator minor_version",
                 "lookup SOCK_DGRAM: 0, 1 address"],
        "json": {"plugin.loaded": True, "agent.lookups.0.source": "cache_files",
                 "agent.library": os.environ.get("ZEL_EXPLAIN_STANDIN_DIR", "") + "/libquor.so.0"},
    },
    "agent_lib_without_file": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "agent_lib": "/nonexistent",
        "exit": 1,
        "text": ["not loadable: the agent library given with --agent-lib: "
                 "/nonexistent/libquor.so.0: cannot open shared object file"],
        "json": {"plugin.loaded": False, "plugin.agent_library": "/nonexistent/libquor.so.0"},
    },
    "agent_library_missing": {
        "agent_dir": "none",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": ["not loadable: libquor.so.0: cannot open shared object file",
                 "the agent's client library libquor.so.0 is not in /usr/share/quellordix/lib64, "
                 "where the plug-in looks for it; the agent's package provides it",
                 "cache-file fallback (not used at all: the Kerberos library skips the plug-in",
                 "result: the plug-in handed out no address: the Kerberos library skips it, so "
                 "neither the agent nor the cache files are used"],
        "json": {"plugin.loaded": False, "plugin.agent_library_missing": True,
                 "plugin.agent_library_dir": "/usr/share/quellordix/lib64",
                 "fallback.used": False},
    },
    "other_locator": {
        "plugin_dir": "two_locators",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 0,
        "text": ["the Kerberos library asks every object there in ",
                 "other_locator.so\n", "zel_srv_locator.so (this plug-in)\n",
                 "  asked first: "],
        "absent": ["notes.txt"],
        "json": {"locator_folder.objects.2": None},
        "first": True,
    },
    # The usual healthy host: the agent serves what it also wrote to its file.
    "agent_answer_equals_file": {
        "agent": "status * 0\naddr * 127.0.0.21 88 dgram\n",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 0,
        "text": ["source SOCK_DGRAM: the agent's answer (status 0)",
                 "source SOCK_STREAM: the agent's answer (status 0)"],
        "absent": ["source SOCK_DGRAM: the cache-file fallback"],
        "json": {"agent.lookups.0.source": "agent", "agent.lookups.0.fallback_asked": False,
                 "fallback.results.0.addresses.0.address": "127.0.0.21"},
    },
    "agent_empty_list": {
        "agent": "status * 0\n",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": ["SOCK_DGRAM: agent status 0 (answered), an empty list: the plug-in hands out "
                 "nothing",
                 "lookup SOCK_DGRAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses"],
        "json": {"agent.lookups.0.source": "agent", "agent.lookups.0.addresses": []},
    },
    "agent_no_answer": {
        "agent": "status * 7\n",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 0,
        "text": ["SOCK_DGRAM: agent status 7 (no_answer): the plug-in asks the cache files",
                 "source SOCK_DGRAM: the cache-file fallback (agent status 7)"],
        "json": {"agent.lookups.0.status_meaning": "no_answer",
                 "agent.lookups.0.fallback_asked": True, "agent.lookups.0.fallback_result": 0,
                 "agent.lookups.1.source": "cache_files"},
    },
    "ipv6_only_host": {
        "files": {REALM_NAME: KDC_KEY + "v6only.alpha.test,"},
        "exit": 1,
        "text": ['"v6only.alpha.test" has IPv6 addresses only (fd00::88), and the plug-in hands '
                 "out IPv4 addresses only"],
        "absent": ["does not resolve"],
        "json": {"fallback.ipv6_addresses": ["fd00::88"]},
    },
    "white_space_file": {
        "files": {REALM_NAME: " \t\n"},
        "exit": 1,
        "text": ["the file holds only white space, so it names no host"],
        "absent": ["hint: the host ends in", "does not resolve"],
        "json": {"fallback.host_is_white_space": True, "fallback.ipv6_addresses": []},
    },
    # The loader passes over a libquor.so.0 of another machine as if it were
    # not there.
    "foreign_agent_library": {
        "setup": foreign_agent_library,
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 1,
        "text": [f"the agent's client library {AGENT_LIBDIR}/libquor.so.0 is built for "
                 f"{FOREIGN_MACHINE[1]}, 64-bit, not for this machine"],
        "absent": ["is not in " + AGENT_LIBDIR],
        "json": {"plugin.agent_library_missing": False,
                 "plugin.agent_library_machine": FOREIGN_MACHINE[1] + ", 64-bit", "agent": None},
    },
    # A bare name is a file in the current folder, never one found on the
    # loader's path.
    "plugin_bare_name": {
        "setup": decoy_on_library_path,
        "plugin": "zel_srv_locator.so",
        "cwd": "empty",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "exit": 1,
        "text": ["plug-in ./zel_srv_locator.so\n",
                 "not loadable: ./zel_srv_locator.so: cannot open shared object file"],
        "json": {"plugin.path": "./zel_srv_locator.so", "plugin.loaded": False},
    },
    # Another locate plug-in asked first, in a folder the case lays out
    # itself: the object named by the environment variable "other_first".
    "sssd_first": {
        "other_first": "ZEL_EXPLAIN_SSSD_LOCATOR",
        "setup": sssd_kdcinfo,
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 1,
        "text": ["realm \"ALPHA.TEST\", service kdc\n  note: another locate plug-in decides "
                 "what the client does, not this one",
                 f"other plug-in {PLUGIN_DIR}/sssd_krb5_locator_plugin.so, asked in a child "
                 "process\n  loaded; service_locator minor_version 0\n  init: 0\n"
                 "  lookup SOCK_DGRAM: 0, 1 address\n    AF_INET SOCK_DGRAM 127.0.0.9 port 88\n"
                 "  lookup SOCK_STREAM: 0, 1 address\n    AF_INET SOCK_STREAM 127.0.0.9 port 88\n",
                 "result: the plug-in handed out addresses, which the client does not use",
                 f"client: decided by {PLUGIN_DIR}/sssd_krb5_locator_plugin.so: the client sends "
                 "its request to the addresses of that other plug-in, and never asks this one"],
        "absent": ["result: the plug-in handed out addresses\n"],
        "json": {"client.uses": "other_plugin",
                 "client.plugin": f"{PLUGIN_DIR}/sssd_krb5_locator_plugin.so",
                 "other_locators.0.lookups.1.addresses.0.address": "127.0.0.9",
                 "other_locators.0.fault": None, "other_locators.1": None,
                 "found_addresses": True},
    },
    "declining_first": {
        "other_first": "ZEL_EXPLAIN_DECLINING_LOCATOR",
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 0,
        "text": ["  lookup SOCK_DGRAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses\n"
                 "  lookup SOCK_STREAM: KRB5_PLUGIN_NO_HANDLE, 0 addresses\n",
                 f"client: decided by {PLUGIN_DIR}/zel_srv_locator.so (this plug-in): the client "
                 "sends its request to this plug-in's addresses"],
        "absent": ["note: another locate plug-in decides"],
        "json": {"client.uses": "this_plugin", "client.plugin": f"{PLUGIN_DIR}/zel_srv_locator.so",
                 "other_locators.0.finished": True, "other_locators.0.fault": None},
    },
    "crashing_first": {
        "other_first": "ZEL_EXPLAIN_FAULTY_LOCATOR",
        "env": {"ZEL_FAULTY_LOCATOR": "crash"},
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 1,
        "text": ["  init: 0\n  crashed in the SOCK_DGRAM lookup: SIGSEGV\n",
                 f"client: decided by {PLUGIN_DIR}/faulty_locator.so: it ends the process that "
                 "asks it, so every client crashes"],
        "json": {"client.uses": "plugin_crashes", "other_locators.0.fault": "crashed",
                 "other_locators.0.signal": "SIGSEGV", "other_locators.0.stopped_in": "lookup_dgram",
                 "other_locators.0.lookups": [], "found_addresses": True},
    },
    "hanging_first": {
        "other_first": "ZEL_EXPLAIN_FAULTY_LOCATOR",
        "env": {"ZEL_FAULTY_LOCATOR": "hang"},
        "files": {REALM_NAME: GOOD_ENTRIES},
        "installed_plugin": True,
        "exit": 1,
        "text": ["  hung in the SOCK_DGRAM lookup: killed after 5 s\n",
                 "it does not return, so every client hangs"],
        "json": {"client.uses": "plugin_hangs", "other_locators.0.fault": "hung",
                 "client.timeout_seconds": 5, "found_addresses": True},
    },
    # The plug-in answers: the realm's kdc lines are named as what its
    # answer hides, and Heimdal, told the plug-in's folder, asks it.
    "krb5_conf_shadowed": {
        "files": {REALM_NAME: GOOD_ENTRIES},
        "krb5_conf": plugin_folder_conf(
            "[libdefaults]\n plugin_dir = {plugin_folder}\n[realms]\n ALPHA.TEST = {{\n"
            "  kdc = kdc9.alpha.test\n  kdc = 10.0.0.9:88\n }}\n"),
        "exit": 0,
        "text": ['realm "ALPHA.TEST": kdc = kdc9.alpha.test\n'
                 '  realm "ALPHA.TEST": kdc = 10.0.0.9:88\n'
                 "  DNS look-ups: on (the default",
                 "shadowed: while the plug-in answers, the Kerberos library uses neither these "
                 "kdc lines nor DNS, even when none of the plug-in's addresses answers"],
        "json": {"krb5_conf.shadowed": ["kdc"],
                 "krb5_conf.realm.kdc": ["kdc9.alpha.test", "10.0.0.9:88"],
                 "krb5_conf.after_decline.step": "krb5_conf"},
        "heimdal_asks": True,
        "absent": ["that is for MIT's clients"],
    },
    # The plug-in declines with DNS look-ups off: krb5.conf's lines alone.
    "declines_krb5_conf_only": {
        "krb5_conf": "[libdefaults]\n dns_lookup_kdc = false\n"
                     "[realms]\n ALPHA.TEST = {\n  kdc = kdc9.alpha.test\n }\n",
        "after_decline": "krb5_conf",
        "exit": 1,
        "text": ["next: not handled: the Kerberos library goes on to the realm's kdc lines in "
                 "krb5.conf, and does not ask DNS while there are any",
                 "DNS look-ups: off (dns_lookup_kdc = false)"],
        "absent": ["shadowed:"],
        "json": {"krb5_conf.dns_lookups": False, "krb5_conf.shadowed": []},
    },
    # ... and with no lines for the realm: nothing is left.
    "declines_nothing_left": {
        "krb5_conf": "[libdefaults]\n dns_lookup_kdc = false\n"
                     "[realms]\n OTHER.TEST = {\n  kdc = kdc9.other.test\n }\n",
        "after_decline": "nothing_left",
        "exit": 1,
        "text": ["next: not handled: the realm has no kdc lines in krb5.conf and DNS look-ups "
                 "are off: nothing is left, and the client fails with \"Cannot find KDC for "
                 "realm\"",
                 "no lines for the realm that name its kdc servers"],
        "json": {"krb5_conf.realm.kdc": []},
    },
    # Heimdal looks for plug-ins only where plugin_dir says; this one names
    # another folder.
    "heimdal_without_plugin_dir": {
        "setup": needs_heimdal,
        "files": {REALM_NAME: GOOD_ENTRIES},
        "krb5_conf": "[libdefaults]\n plugin_dir = /usr\n",
        "exit": 0,
        "text": ["plugin_dir: /usr\n",
                 "none of that is the folder of the plug-in, ",
                 ": Heimdal's clients never ask it; add \"plugin_dir = ",
                 "that is for MIT's clients: Heimdal's never ask this plug-in, as its "
                 "plugin_dir leaves the folder out\n"],
        "json": {"heimdal.plugin_dirs": ["/usr"], "heimdal.asks_plugin": False,
                 "heimdal.plugin_dir_set": True},
    },
}

USAGE_CASES = [
    (["--service-typo", "ALPHA.TEST"], "unknown option --service-typo"),
    (["ALPHA.TEST", "--service-typo"], "unknown option --service-typo"),
    (["ALPHA.TEST", "--plugin"], "option --plugin needs a value"),
    (["ALPHA.TEST", b"--\x1b[31m\xff"], "unknown option --\\x1b[31m\\xff"),
    # A letter inside a bundle is named, not the word before the bundle.
    (["--agent-lib", "/tmp", "-xq", "ALPHA.TEST"], "unknown option -x; try --help"),
    (["-xq", "ALPHA.TEST"], "unknown option -x; try --help"),
    ([], "expected a realm"),
    ([""], "the realm is empty"),
    (["ALPHA.TEST", "no_such_service"], "unknown service \"no_such_service\"; expected "
     + ", ".join(SERVICES[:-1]) + " or " + SERVICES[-1]),
    (["ALPHA.TEST", "kdc", "extra"], "expected a realm and at most one service"),
]


def dig(facts, path):
    """facts at a dotted path of keys and list indices; None past the end."""
    for key in path.split("."):
        if isinstance(facts, list):
            index = int(key)
            facts = facts[index] if index < len(facts) else None
        elif isinstance(facts, dict):
            facts = facts.get(key)
        else:
            return None
    return facts


def snapshot():
    """Every name in the state folder with its metadata and contents; None
    when there is no folder."""
    if not os.path.isdir(STATE):
        return None
    seen = {}
    for name in sorted(os.listdir(STATE)):
        path = os.path.join(STATE, name)
        info = os.lstat(path)
        content = open(path, "rb").read() if stat.S_ISREG(info.st_mode) else None
        seen[name] = (info.st_mode, info.st_uid, info.st_nlink, info.st_mtime_ns, content)
    return seen


def run_bytes(command, env=None, cwd=None, **streams):
    done = subprocess.run(command, capture_output=not streams, timeout=60, cwd=cwd,
                          env={**os.environ, **(env or {})}, **streams)
    return done.returncode, done.stdout or b"", done.stderr or b""


def run(command, env=None):
    rc, out, err = run_bytes(command, env)
    return rc, (out + err).decode("utf-8", "surrogateescape")


def raw_bytes(output):
    """Bytes a terminal would take for something other than text."""
    return sorted({b for b in output if not (0x20 <= b < 0x7f or b == 0x0a)})


def check_usage(program):
    failures = []
    for args, message in USAGE_CASES:
        rc, out, err = run_bytes(program + args)
        shown = err.decode("utf-8", "surrogateescape")
        if rc != 2 or message not in shown or out:
            failures.append(f"{args}: exit {rc}, expected 2 and {message!r}:\n{shown}")
        if shown.count("\n") != 1 or not shown.endswith("; try --help\n") or raw_bytes(err):
            failures.append(f"{args}: not one escaped line ending in 'try --help':\n{shown}")
    rc, out = run(program + ["--help"])
    synopsis = " REALM [" + "|".join(SERVICES) + "]\n"
    if (rc != 0 or "usage:" not in out or "--agent-lib DIR" not in out or "--version" not in out
            or synopsis not in out):
        failures.append(f"--help: exit {rc}:\n{out}")
    rc, out, err = run_bytes(program + ["--version", "ALPHA.TEST"])
    if rc != 0 or not re.fullmatch(rb"zel-locator-explain \d+\.\d+\.\d+\n", out) or err:
        failures.append(f"--version: exit {rc}, stdout {out!r}, stderr {err!r}")
    return failures


def check_write_errors(program):
    """A report that cannot be written is an error of its own, not a result."""
    failures = []
    for args in (["--help"], ["ALPHA.TEST"], ["--json", "ALPHA.TEST"]):
        with open("/dev/full", "wb") as full:
            rc, _, err = run_bytes(program + args, stdout=full, stderr=subprocess.PIPE)
        if rc != 3 or b"cannot write the report: No space left on device" not in err:
            failures.append(f"{args} to /dev/full: exit {rc}, stderr {err!r}")
        rc, _, err = run_bytes(["sh", "-c", 'exec "$0" "$@" >&-'] + program + args,
                               stderr=subprocess.PIPE)
        if rc != 3 or b"cannot write the report: standard output is closed" not in err:
            failures.append(f"{args} with stdout closed: exit {rc}, stderr {err!r}")
        # A reader that has gone ends the command silently, as it does ls.
        reader, writer = os.pipe()
        os.close(reader)
        with os.fdopen(writer, "wb") as pipe:
            rc, _, err = run_bytes(program + args, stdout=pipe, stderr=subprocess.PIPE)
        if rc != -signal.SIGPIPE or err:
            failures.append(f"{args} into a pipe without reader: exit {rc}, stderr {err!r}")
    return failures


def check_every_report(text_out, facts, case):
    """What every report must get right, whatever the case."""
    failures = []
    if raw_bytes(text_out):
        failures.append(f"raw bytes reach the terminal: {raw_bytes(text_out)}")
    for lookup in facts["plugin"]["lookups"]:
        step = dig(lookup, "next.step")
        if step != expected_step(lookup["result"], case):
            failures.append(f"lookup {lookup['result_name']}: next step {step!r}")
    left_out = dig(facts, "plugin.next.step")
    if left_out is not None and left_out != expected_step(NO_HANDLE, case):
        failures.append(f"plug-in left out: next step {left_out!r}")
    resolve = facts["fallback"].get("resolve")
    if facts["fallback"]["host_rule"] is not None:
        shown = text_out.decode("ascii", "replace")
        if (not isinstance(resolve, list) or len(resolve) != 2
                or not all(isinstance(r.get("microseconds"), int) and r["microseconds"] >= 0
                           for r in resolve)):
            failures.append(f"json fallback.resolve is malformed: {resolve!r}")
        if not re.search(r"resolving \".*\" took \d+\.\d{3} ms for SOCK_DGRAM, "
                         r"\d+\.\d{3} ms for SOCK_STREAM\n", shown):
            failures.append("no well-formed resolving line")
    elif resolve is not None:
        failures.append(f"json fallback.resolve without a host: {resolve!r}")
    return failures


def check_case(case, program, plugin):
    if case.get("agent"):
        script = os.path.join(os.environ["ZEL_NS_ROOT"], "agent.script")
        with open(script, "w") as f:
            f.write(case["agent"])
        os.environ["QUOR_STANDIN_SCRIPT"] = script
    lay_files(case.get("files", {}))
    if "other_first" in case:
        lay_other_first(os.environ[case["other_first"]], plugin)
    if "setup" in case:
        case["setup"]()
    # Both Kerberos libraries read this file, never the machine's krb5.conf.
    conf = case.get("krb5_conf", "")
    conf_path = os.path.join(os.environ["ZEL_NS_ROOT"], "krb5.conf")
    with open(conf_path, "w") as f:
        f.write(conf if isinstance(conf, str) else conf(case.get("plugin", plugin)))
    os.environ["KRB5_CONFIG"] = conf_path

    options = []
    if not case.get("installed_plugin"):
        options += ["--plugin", case.get("plugin", plugin)]
    agent_lib = case.get("agent_lib")
    if agent_lib:
        options += ["--agent-lib",
                    os.environ["ZEL_EXPLAIN_STANDIN_DIR"] if agent_lib == "standin" else agent_lib]
    operands = [case.get("realm", "ALPHA.TEST")] + ([case["service"]] if "service" in case else [])

    def command(*extra):
        if case.get("options_last"):
            return program + operands + options + list(extra)
        return program + options + list(extra) + operands

    env = case.get("env")
    cwd = os.path.join(os.environ["ZEL_NS_ROOT"], case["cwd"]) if "cwd" in case else None
    before = snapshot()
    failures = []
    rc, text_out, err = run_bytes(command(), env, cwd)
    text = (text_out + err).decode("utf-8", "surrogateescape")
    if rc != case["exit"]:
        failures.append(f"text run: exit {rc}, expected {case['exit']}")
    failures += [f"missing line: {line!r}" for line in case["text"] if line not in text]
    failures += [f"unexpected line: {line!r}" for line in case.get("absent", []) if line in text]

    rc, out, err = run_bytes(command("--json"), env, cwd)
    if rc != case["exit"]:
        failures.append(f"--json run: exit {rc}, expected {case['exit']}")
    try:
        # Bytes, so that anything but UTF-8 fails to parse.
        facts = json.loads(out)
    except ValueError as error:
        return failures + [f"--json output is not UTF-8 JSON ({error}):\n{out!r}"], text
    failures += check_every_report(text_out, facts, case)
    for path, value in case.get("bytes", {}).items():
        got = dig(facts, path)
        if not isinstance(got, str) or got.encode("latin-1") != value:
            failures.append(f"json {path} = {got!r} does not give back {value!r}")
    expected = {"fallback.agrees_with_lookup_from_cache": True,
                "found_addresses": case["exit"] == 0, **case["json"]}
    for path, value in expected.items():
        if dig(facts, path) != value:
            failures.append(f"json {path} = {dig(facts, path)!r}, expected {value!r}")
    if "heimdal_asks" in case and dig(facts, "heimdal.installed"):
        if dig(facts, "heimdal.asks_plugin") != case["heimdal_asks"]:
            failures.append(f"json heimdal.asks_plugin is not {case['heimdal_asks']!r}")
    if case.get("first"):
        first = first_in_folder()
        if dig(facts, "locator_folder.asked_first") != first:
            failures.append(f"json asked_first is not {first!r}")
        ours = first.endswith("/zel_srv_locator.so")
        said = "asked first: this plug-in\n" if ours else f"asked first: {first}, another plug-in"
        if said not in text:
            failures.append(f"missing line: {said!r}")
    if snapshot() != before:
        failures.append("the state folder changed")
    return failures, text


# Runs of the program that are no single report: each checks its own list.
RUNS = {"usage": check_usage, "write_errors": check_write_errors}

NAMESPACE_FIELDS = {"agent_dir": ("standin", "none"), "plugin_dir": ("build", "two_locators")}


def listing():
    lines = []
    for name, row in [*CASES.items(), *((name, {}) for name in RUNS)]:
        fields = []
        for field, choices in NAMESPACE_FIELDS.items():
            value = row.get(field, choices[0])
            if value not in choices:
                raise SystemExit(f"case {name}: {field} {value!r} is none of {choices}")
            fields.append(value)
        lines.append(" ".join([name, *fields]))
    return "\n".join(lines)


def main():
    if LISTING:
        print(listing())
        return 0
    name, explain, plugin = sys.argv[1:4]
    program = sys.argv[4:] + [explain]
    if name in RUNS:
        failures, shown = RUNS[name](program), ""
    else:
        failures, shown = check_case(CASES[name], program, plugin)
    if failures:
        print("\n".join(failures))
        print("--- output of the text run:\n" + shown)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
