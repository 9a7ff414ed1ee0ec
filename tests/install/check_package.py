#!/usr/bin/env python3
"""Builds the Debian package of a build with cpack, into a temporary folder,
and checks it without installing it: its file list against
installed_files.txt (under /usr), its control fields, that its Depends
name exactly the packages that own the shared libraries the programs load,
and that the packaged (stripped) programs run.

Usage: check_package.py BUILD_DIR PROGRAM...
The PROGRAMs are built programs (a viewer and xyzkit), whose libraries
together give the expected dependencies.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# Every program in this package links these, whatever the distribution.
ALWAYS = {"libc6", "libstdc++6", "libgcc-s1"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def expected_files():
    with open(os.path.join(HERE, "installed_files.txt")) as listing:
        return sorted("usr/" + line.strip() for line in listing
                      if line.strip() and not line.startswith("#"))


def package_files(deb):
    """(path, mode) of every file that is not a folder."""
    entries = []
    for line in run("dpkg-deb", "-c", deb).splitlines():
        fields = line.split()
        mode, path = fields[0], fields[5]
        if not mode.startswith("d"):
            entries.append((path[2:] if path.startswith("./") else path, mode))
    return sorted(entries)


def needed_packages(program):
    """The Debian packages that own the libraries program names as NEEDED."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run("readelf", "-d", program))
    cache = run("ldconfig", "-p")
    packages = set()
    for library in needed:
        match = re.search(r"^\s*" + re.escape(library) + r" \(libc6,x86-64[^)]*\) => (\S+)$",
                          cache, re.M)
        if match is None:
            match = re.search(r"^\s*" + re.escape(library) + r" \([^)]*\) => (\S+)$", cache, re.M)
        path = os.path.realpath(match.group(1))
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if owner.returncode != 0:
            # Merged /usr: dpkg may know the file under /lib.
            owner = subprocess.run(["dpkg", "-S", path.replace("/usr/lib/", "/lib/", 1)],
                                   check=True, capture_output=True, text=True)
        packages.add(owner.stdout.split(":")[0])
    return packages


def depends_names(depends):
    """The package names of a Depends field, versions left out."""
    return {re.sub(r"\s*\(.*\)", "", entry).strip() for entry in depends.split(",")}


def extracted_problems(deb, out):
    """Unpacks the package into a folder of out and runs each stripped
    program there on a prefix that names no file: it must get as far as its
    first reader and end with that reader's message and status 1."""
    root = os.path.join(out, "root")
    run("dpkg-deb", "-x", deb, root)
    problems = []
    for program in ("meshspin", "wirespin"):
        result = subprocess.run([os.path.join(root, "usr/bin", program), "no_such_prefix"],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                cwd=out, timeout=30)
        message = ('\nXYZ_HEADER_READ - Fatal error!\n'
                   '  Cannot open the input file "no_such_prefix.xyz".\n')
        if result.returncode != 1 or not result.stdout.endswith(message):
            problems.append("packaged %s: status %d, output %r"
                            % (program, result.returncode, result.stdout[-200:]))
    result = subprocess.run([os.path.join(root, "usr/bin/xyzkit"), "--version"],
                            capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=30)
    if result.returncode != 0 or not result.stdout.startswith("xyzkit "):
        problems.append("packaged xyzkit --version: status %d, output %r"
                        % (result.returncode, result.stdout[-200:]))
    return problems


def main():
    build, programs = sys.argv[1], sys.argv[2:]
    problems = []
    with tempfile.TemporaryDirectory() as out:
        run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake"))
        debs = glob.glob(os.path.join(out, "*.deb"))
        if len(debs) != 1:
            print("FAIL: cpack made %d packages" % len(debs))
            return 1
        deb = debs[0]
        print("package:", os.path.basename(deb))

        files = package_files(deb)
        if [path for path, _ in files] != expected_files():
            problems.append("file list %s, expected %s" % ([p for p, _ in files], expected_files()))
        for path, mode in files:
            want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
            if mode != want:
                problems.append("%s has mode %s, expected %s" % (path, mode, want))

        field = {name: run("dpkg-deb", "-f", deb, name).strip()
                 for name in ("Package", "Version", "Architecture", "Maintainer", "Depends")}
        print("Depends:", field["Depends"])
        if field["Package"] != "spinviewers":
            problems.append("Package is %r" % field["Package"])
        if not re.fullmatch(r"\d+\.\d+\.\d+", field["Version"]):
            problems.append("Version is %r" % field["Version"])
        if field["Architecture"] != run("dpkg", "--print-architecture").strip():
            problems.append("Architecture is %r" % field["Architecture"])
        if not field["Maintainer"]:
            problems.append("no Maintainer")

        names = depends_names(field["Depends"])
        wanted = set().union(*(needed_packages(program) for program in programs))
        if names != wanted:
            problems.append("Depends names %s, the programs load libraries of %s"
                            % (sorted(names), sorted(wanted)))
        if not ALWAYS <= names or not any("glut" in name for name in names):
            problems.append("Depends lacks the C and C++ runtime or GLUT: %s" % sorted(names))
        if any(name.endswith("-dev") for name in names):
            problems.append("Depends names a development package: %s" % sorted(names))

        problems += extracted_problems(deb, out)

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
