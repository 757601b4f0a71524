#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""elf_dual_rpath on tiny shared objects of every ELF class and byte order the
installed compilers make, and its refusals of files it must not touch.

usage: dual_rpath_cases.py CASE TOOL NATIVE_CC
       dual_rpath_cases.py --list

--list prints every case, one a line: the object cases of OBJECTS and then
"refusals". CMake registers each as test buildtools.dual_rpath.CASE.

An object case links a shared object the way the plug-in is linked, with RPATH
and an AUXILIARY placeholder on the same folder, runs the tool and checks that
readelf then shows RPATH and RUNPATH on that folder and no AUXILIARY entry,
that the only bytes that changed are the placeholder's tag, which now reads
DT_RUNPATH in the file's own byte order, and that a second run refuses and
leaves the file as it was. The refusals case runs the tool on files that are
not such an object and checks that each is refused with the file's name and
what was wrong, and left unchanged.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FOLDER = "/usr/share/quellordix/lib64"
DT_RUNPATH = 0x1D
DT_AUXILIARY = 0x7FFFFFFD
OTHER_FOLDER = "/opt/other"
PT_DYNAMIC = 2
PT_GNU_STACK = 0x6474E551
SHT_DYNAMIC = 6


def linker(*options):
    """The compiler's flags that hand options to the linker."""
    return ["-Wl," + ",".join(options)] if options else []


PLACEHOLDER = ("--disable-new-dtags", "-rpath", FOLDER, "--auxiliary", FOLDER)

# name: compiler (None: the build's own), the Debian package that brings it,
# its flags, and the class and byte order readelf must report (None: the
# build machine's).
# scripts/install-deps.sh installs no cross C library, and the objects need
# nothing of one, so the cross links take no start files or libraries.
CROSS = ["-nostdlib"]
OBJECTS = {
    "native": (None, "gcc", [], None),
    "i386": ("i686-linux-gnu-gcc", "gcc-i686-linux-gnu", CROSS, ("ELF32", "little endian")),
    "arm64": ("aarch64-linux-gnu-gcc", "gcc-aarch64-linux-gnu", CROSS, ("ELF64", "little endian")),
    "s390x": ("s390x-linux-gnu-gcc", "gcc-s390x-linux-gnu", CROSS, ("ELF64", "big endian")),
    # The one 32-bit big-endian target a listed compiler makes.
    "s390": ("s390x-linux-gnu-gcc", "gcc-s390x-linux-gnu", CROSS + ["-m31"],
             ("ELF32", "big endian")),
}

SOURCE = "int zel_answer(void) { return 42; }\n"


def run(args):
    return subprocess.run(args, capture_output=True, text=True)


def build(cc, flags, out, link=PLACEHOLDER, shared=True):
    """Compiles the tiny source with cc into out; exits on a failed build."""
    source = os.path.join(os.path.dirname(out), "answer.c")
    with open(source, "w") as f:
        f.write(SOURCE)
    kind = ["-shared", "-fPIC"] + linker(*link) if shared else ["-c", "-fPIC"]
    result = run([cc] + flags + kind + ["-o", out, source])
    if result.returncode != 0:
        sys.exit(f"{cc} could not build {out}:\n{result.stderr}")
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Dynamic:
    """What readelf -d says: the section's file offset and its entries in order."""

    def __init__(self, path):
        text = run(["readelf", "-dW", path]).stdout
        found = re.search(r"Dynamic section at offset (0x[0-9a-f]+)", text)
        self.offset = int(found.group(1), 16) if found else None
        self.entries = re.findall(r"^ *0x[0-9a-f]+ \((\w+)\) +(.*)$", text, re.M)

    def values(self, tag):
        return [re.sub(r".*\[(.*)\]$", r"\1", value) for name, value in self.entries if name == tag]

    def index(self, tag):
        return [name for name, _ in self.entries].index(tag)


def header_facts(path):
    text = run(["readelf", "-hW", path]).stdout
    facts = dict(re.findall(r"^ *(Class|Data): +(?:2's complement, )?(.*)$", text, re.M))
    return facts.get("Class"), facts.get("Data")


def object_case(name, tool, native_cc):
    cc, package, flags, expected_header = OBJECTS[name]
    cc = cc or native_cc
    if shutil.which(cc) is None:
        sys.exit(f"{cc} is missing: scripts/install-deps.sh must install {package}")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        path = build(cc, flags, os.path.join(work, "answer.so"))
        header = header_facts(path)
        if expected_header is not None and header != expected_header:
            sys.exit(f"{cc} {' '.join(flags)} made {header}, not {expected_header}")
        word = 4 if header[0] == "ELF32" else 8
        order = "big" if header[1] == "big endian" else "little"
        before = read(path)
        linked = Dynamic(path)
        if linked.values("RPATH") != [FOLDER] or linked.values("AUXILIARY") != [FOLDER]:
            sys.exit(f"the link gave no RPATH and AUXILIARY pair to work on: {linked.entries}")
        # The placeholder's tag: the first word of its entry of two words.
        tag_at = linked.offset + linked.index("AUXILIARY") * 2 * word

        result = run([tool, path])
        if result.returncode != 0:
            sys.exit(f"{name}: the tool refused a good object: {result.stderr.strip()}")
        after = read(path)
        edited = Dynamic(path)
        for tag, expected in (("RPATH", [FOLDER]), ("RUNPATH", [FOLDER]), ("AUXILIARY", [])):
            if edited.values(tag) != expected:
                failures.append(f"{tag} is {edited.values(tag)}, expected {expected}")
        changed = [i for i in range(min(len(before), len(after))) if before[i] != after[i]]
        if len(after) != len(before):
            failures.append(f"the file went from {len(before)} to {len(after)} bytes")
        outside = [i for i in changed if not tag_at <= i < tag_at + word]
        if outside:
            failures.append(f"bytes outside the placeholder's tag changed, at {outside[:8]}")
        for when, data, expected in (("before", before, DT_AUXILIARY),
                                     ("after", after, DT_RUNPATH)):
            tag = int.from_bytes(data[tag_at:tag_at + word], order)
            if tag != expected:
                failures.append(f"the tag at {tag_at:#x} reads {tag:#x} {when}, not {expected:#x}")

        again = run([tool, path])
        if again.returncode == 0 or not again.stderr.startswith(f"{path}: already has RUNPATH"):
            failures.append(f"a second run gave {again.returncode}: {again.stderr.strip()!r}")
        if read(path) != after:
            failures.append("a second run changed the file")
    return failures


def refusal_fixtures(work, native_cc):
    """name: (file, words the message must hold); one file per way to be wrong."""
    good = build(native_cc, [], os.path.join(work, "good.so"))
    good_bytes = read(good)
    dynamic = Dynamic(good)

    def write(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def patched(name, at, value):
        return write(name, good_bytes[:at] + bytes([value]) + good_bytes[at + 1:])

    # The program headers of the good object, whose class and byte order are
    # the build machine's.
    wide = good_bytes[4] == 2
    order = "big" if good_bytes[5] == 2 else "little"
    field = lambda at, size: int.from_bytes(good_bytes[at:at + size], order)
    phoff, phentsize, phnum = (field(32, 8), field(54, 2), field(56, 2)) if wide else (
        field(28, 4), field(42, 2), field(44, 2))
    headers = [phoff + i * phentsize for i in range(phnum)]
    header_of = {field(at, 4): at for at in headers}
    dynamic_header = header_of[PT_DYNAMIC]
    filesz_at = dynamic_header + (32 if wide else 16)
    word = 8 if wide else 4
    dyn_size = 2 * word
    shoff, shentsize, shnum = (field(40, 8), field(58, 2), field(60, 2)) if wide else (
        field(32, 4), field(46, 2), field(48, 2))
    dynamic_section_header = next(
        at for at in (shoff + i * shentsize for i in range(shnum)) if field(at + 4, 4) == SHT_DYNAMIC)
    sh_offset_at = dynamic_section_header + (24 if wide else 16)

    def with_field(name, at, size, value):
        return write(name, good_bytes[:at] + value.to_bytes(size, order) + good_bytes[at + size:])

    def linked(name, *options, shared=True):
        return build(native_cc, [], os.path.join(work, name), link=options, shared=shared)

    old_dtags = ("--disable-new-dtags", "-rpath", FOLDER)
    return {
        "script": (write("script", b"#!/bin/sh\n"), "not an ELF file: it starts with 23 21 2f 62"),
        "empty": (write("empty", b""), "not an ELF file: it is empty"),
        "cut in the identification": (write("ident.so", good_bytes[:10]), "truncated: 10 bytes"),
        "cut in the header": (write("header.so", good_bytes[:40]), "truncated: 40 bytes"),
        "cut in the dynamic section": (
            write("dynamic.so", good_bytes[:dynamic.offset + 8]), "dynamic section ends past"),
        "unknown class": (patched("class.so", 4, 3), "unknown ELF class 3"),
        "unknown byte order": (patched("order.so", 5, 0), "unknown ELF byte order 0"),
        "relocatable object": (linked("answer.o", shared=False), "no dynamic section"),
        "no RPATH": (linked("bare.so"), "no RPATH"),
        "RPATH alone": (linked("rpath.so", *old_dtags), "no AUXILIARY placeholder"),
        "two placeholders": (
            linked("two.so", *PLACEHOLDER, "--auxiliary", OTHER_FOLDER), "2 AUXILIARY entries"),
        "different strings": (
            linked("apart.so", *old_dtags, "--auxiliary", OTHER_FOLDER), "different strings"),
        "RUNPATH from the linker": (
            linked("runpath.so", "--enable-new-dtags", "-rpath", FOLDER), "already has RUNPATH"),
        # The stack header turned into a second PT_DYNAMIC: the loader reads the last.
        "two PT_DYNAMIC headers": (
            with_field("twice.so", header_of[PT_GNU_STACK], 4, PT_DYNAMIC),
            "2 PT_DYNAMIC program headers, expected one"),
        "dynamic size not whole entries": (
            with_field("ragged.so", filesz_at, word, field(filesz_at, word) - 1),
            "not whole"),
        "no DT_NULL in the dynamic section": (
            with_field("open.so", filesz_at, word, dynamic.index("NULL") * dyn_size),
            "no DT_NULL entry"),
        # What the packaging tools read, elsewhere than what the loader reads.
        "sections elsewhere": (
            with_field("elsewhere.so", sh_offset_at, word, dynamic.offset + dyn_size),
            "its section headers put a dynamic section at"),
        "missing file": (os.path.join(work, "missing.so"), "No such file or directory"),
    }


def refusals_case(tool, native_cc):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, (path, words) in refusal_fixtures(work, native_cc).items():
            before = read(path) if os.path.exists(path) else None
            result = run([tool, path])
            message = result.stderr.strip()
            named = message.startswith(path + ": ")
            if result.returncode == 0 or not named or words not in message:
                failures.append(f"{name}: exit {result.returncode}, {message!r}, not {words!r}")
            if before is not None and read(path) != before:
                failures.append(f"{name}: the refused file changed")
    return failures


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join([*OBJECTS, "refusals"]))
        return
    case, tool, native_cc = sys.argv[1:]
    if case == "refusals":
        failures = refusals_case(tool, native_cc)
    else:
        failures = object_case(case, tool, native_cc)
    for failure in failures:
        print(f"{case}: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
