#!/usr/bin/env python3
"""Writes BUILD_DIR/compile-alone.ninja, a check that every source and header of the tree includes
what it uses: each source compiled on its own with the flags of its own build, syntax only, and so
each header that the source of its name does not include first (one that does is proven by it).

The unity builds, every build's default, compile a folder's sources as one file, where one
source's includes serve the next: a missing include builds there and fails in a build of one file
per source (-DCMAKE_UNITY_BUILD=OFF).

    tools/compile-alone.py BUILD_DIR
    ninja -C BUILD_DIR -f compile-alone.ninja -k 0

BUILD_DIR is configured without the unity build and without precompiled headers (a Release
build), so its compile_commands.json names each source with the flags it is built with. Ninja
runs what changed since the last check, prints each file that does not compile alone with the
compiler's messages, and fails when there is any."""

import json
import re
import shlex
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The folders of the code that builds of one file per source compile (a packager's, say); the
# build folders' generated sources are not ours to check. The tests and benchmarks are built only
# in unity groups; their syntax check cost half of the whole.
FOLDERS = ("engine", "platform", "controls", "language", "panels", "shell", "resources", "tools",
           "fuzz")
FIRST_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
NINJA_FILE = "compile-alone.ninja"
STAMPS = "compile-alone"


def is_ours(path):
    return path.is_relative_to(ROOT) and path.relative_to(ROOT).parts[0] in FOLDERS


def flags_of(entry, source):
    """The entry's compile command without its source, its outputs, the action (-c) and any
    precompiled header, which would hide what a source fails to include."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    kept = []
    skip_next = False
    for argument, following in zip(arguments, arguments[1:] + [""]):
        if skip_next:
            skip_next = False
        elif argument in ("-o", "-MT", "-MF", "-MQ") or (argument == "-include" and "cmake_pch" in following):
            skip_next = True
        elif argument not in ("-c", "-MD", "-MMD", "-Winvalid-pch") and Path(argument).resolve() != source:
            kept.append(argument)
    return kept


def source_checks(entries):
    """(source, flags) per distinct compile of a source of ours."""
    checks = {}
    for entry in entries:
        source = Path(entry["file"]).resolve()
        if is_ours(source):
            flags = flags_of(entry, source)
            checks.setdefault((source, tuple(flags)), (source, flags))
    return list(checks.values())


def proven_by_own_source(header):
    """True when the source of the header's name includes it before anything else."""
    source = header.with_suffix(".cpp")
    if not source.exists():
        return False
    first = FIRST_INCLUDE.search(source.read_text(encoding="utf-8"))
    return first is not None and (ROOT / first.group(1)).resolve() == header


def header_checks(sources):
    """(header, flags) for each header of ours no source proves, with the flags of a source in its
    folder or the nearest folder above it."""
    flags_by_folder = {}
    for source, flags in sources:
        flags_by_folder.setdefault(source.parent, flags)
    checks = []
    for folder in FOLDERS:
        for header in sorted((ROOT / folder).rglob("*.h")):
            if proven_by_own_source(header):
                continue
            near = header.parent
            while near != ROOT and near not in flags_by_folder:
                near = near.parent
            if near in flags_by_folder:
                checks.append((header, flags_by_folder[near]))
    return checks


def ninja_escape(text):
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


def write_ninja(build, sources, headers):
    lines = [
        "# Written by tools/compile-alone.py: each file compiled on its own, syntax only.",
        "rule source",
        "  command = $flags -fsyntax-only -MD -MT $out -MF $out.d $in && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "  description = compiling $in on its own",
        # Included into an empty file, since a header compiled as the main file warns of its
        # #pragma once.
        "rule header",
        "  command = $flags -fsyntax-only -MD -MT $out -MF $out.d -include $in -x c++ /dev/null && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "  description = compiling $in on its own",
    ]
    # A source built by two targets with different flags is compiled alone once for each.
    times_seen = {}
    for rule, checks in (("source", sources), ("header", headers)):
        for path, flags in checks:
            times_seen[path] = times_seen.get(path, 0) + 1
            stamp = f"{STAMPS}/{path.relative_to(ROOT)}.{times_seen[path]}.ok"
            lines.append(f"build {ninja_escape(stamp)}: {rule} {ninja_escape(str(path))}")
            lines.append(f"  flags = {shlex.join(flags).replace('$', '$$')}")
    (build / NINJA_FILE).write_text("\n".join(lines) + "\n")
    return sum(times_seen.values())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    entries = json.loads((build / "compile_commands.json").read_text())
    if any(Path(entry["directory"]).resolve() != build for entry in entries):
        sys.exit(f"{build}/compile_commands.json: every compile should run in {build}")
    sources = source_checks(entries)
    count = write_ninja(build, sources, header_checks(sources))
    print(f"{build / NINJA_FILE}: {count} files to compile on their own")


if __name__ == "__main__":
    main()
