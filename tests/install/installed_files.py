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


# The package of the Python module, built only where pybind11 is found:
# SPIN_PYTHON_MODULE=0 in the environment (tests/install/CMakeLists.txt
# sets it) leaves it out.
PYTHON_PACKAGE = "python3-xyzio"


def expected(libdir):
    """{package: [pattern, ...]} of installed_files.txt, the Python module's
    package left out when the build has no module."""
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
    if os.environ.get("SPIN_PYTHON_MODULE") == "0":
        del packages[PYTHON_PACKAGE]
    return packages


def public_headers():
    """The library's public headers, by their path in common/."""
    prefix = "include/xyzio/"
    return [p[len(prefix):] for p in expected("")[DEV_PACKAGE] if p.startswith(prefix)]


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
    libdir, prefix = sys.argv[2:4]
    patterns = [p for listed in expected(libdir).values() for p in listed]
    problems = differences(files_under(prefix), patterns)
    for problem in problems:
        print("FAIL: installed files:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
