#!/usr/bin/env python3
"""The files an installation puts under its prefix, by Debian package, as
installed_files.txt lists them, and the comparison of a folder with them.

Usage: installed_files.py SOURCE_DIR LIBDIR PREFIX
compares every file and link under PREFIX with the whole list.
"""

import fnmatch
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEV_PACKAGE = "libxyzio-dev"


def expected(source_dir, libdir):
    """{package: [pattern, ...]} of installed_files.txt, the public headers
    of source_dir/common added to the development package."""
    packages = {}
    current = None
    with open(os.path.join(HERE, "installed_files.txt")) as listing:
        for line in listing:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = packages.setdefault(line[1:-1], [])
            else:
                current.append(line.replace("LIBDIR", libdir, 1))
    common = os.path.join(source_dir, "common")
    for folder, _, names in sorted(os.walk(common)):
        relative = os.path.relpath(folder, common)
        if relative.split(os.sep)[0] in ("draw", "viewer", "geometry"):
            continue
        for name in sorted(names):
            if name.endswith(".hpp") and name not in ("commit_pause.hpp", "memory_refusal.hpp"):
                packages[DEV_PACKAGE].append(
                    os.path.normpath(os.path.join("include/xyzio", relative, name)))
    return packages


def differences(found, patterns):
    """What keeps the paths found from matching the patterns one to one."""
    problems = []
    left = sorted(found)
    for pattern in sorted(patterns):
        matches = fnmatch.filter(left, pattern)
        if len(matches) != 1:
            problems.append("%d files match %s: %s" % (len(matches), pattern, matches))
        for match in matches:
            left.remove(match)
    problems += ["not listed: " + path for path in left]
    return problems


def files_under(prefix):
    """Every file and link under prefix, relative to it."""
    found = []
    for folder, _, names in os.walk(prefix):
        found += [os.path.relpath(os.path.join(folder, name), prefix) for name in names]
    return found


def main():
    source_dir, libdir, prefix = sys.argv[1:4]
    patterns = [p for listed in expected(source_dir, libdir).values() for p in listed]
    problems = differences(files_under(prefix), patterns)
    for problem in problems:
        print("FAIL: installed files:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
