#!/usr/bin/env python3
"""Builds the Debian packages of a build with cpack, into a temporary
folder, and checks them without installing them: each package's file list
against installed_files.txt (under /usr), its control fields, its Depends
(the programs' and the shared library's: exactly the packages that own the
libraries they load; the development package's: the runtime package of the
same version), the shared library's shlibs entry, and the copyright file
of every package against LICENSE.  Then, unpacked together, the stripped
programs run, and the example builds with find_package against the
unpacked library and runs.

Usage: check_package.py BUILD_DIR LIBDIR PROGRAMS LIBRARY [LINK_FLAG ...]
PROGRAMS are built programs separated by commas (a viewer and xyzkit) and
LIBRARY the built libxyzio.so, whose libraries give the expected
dependencies; LINK_FLAGs as for example_install.py.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

import example_install
import installed_files

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "..", "..")
PROGRAMS, RUNTIME, DEV = "spinviewers", "libxyzio1", installed_files.DEV_PACKAGE
PYTHON = "python3-xyzio"
# Every program and library in these packages links these, whatever the
# distribution.
ALWAYS = {"libc6", "libstdc++6", "libgcc-s1"}
COPYRIGHT_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def package_files(deb):
    """(path, mode) of every file and link, folders left out."""
    entries = []
    for line in run("dpkg-deb", "-c", deb).splitlines():
        fields = line.split()
        mode, path = fields[0], fields[5]
        if not mode.startswith("d"):
            entries.append((path[2:] if path.startswith("./") else path, mode))
    return sorted(entries)


def needed_packages(elf):
    """The Debian packages that own the libraries elf names as NEEDED."""
    cache = run("ldconfig", "-p")
    packages = set()
    for library in example_install.dynamic_entries(elf, "NEEDED"):
        match = re.search(r"^\s*" + re.escape(library) + r" \(libc6,x86-64[^)]*\) => (\S+)$",
                          cache, re.M)
        if match is None:
            match = re.search(r"^\s*" + re.escape(library) + r" \([^)]*\) => (\S+)$", cache, re.M)
        if match is None:
            raise RuntimeError("%s needs %s, which ldconfig does not know" % (elf, library))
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


def licence_parts():
    """The copyright holder line and the permission text of LICENSE."""
    with open(os.path.join(SOURCE_DIR, "LICENSE")) as licence:
        text = licence.read()
    holder = re.search(r"^Copyright \(c\) (.+)$", text, re.M).group(1)
    return holder, text[text.index("Permission is hereby granted"):].rstrip("\n")


def copyright_problems(name, text):
    """What keeps a machine-readable copyright file from stating LICENSE."""
    holder, permission = licence_parts()
    lines = text.rstrip("\n").split("\n")
    head = lines[:lines.index("License: Expat")] if "License: Expat" in lines else None
    if head is None:
        return ["%s: copyright has no \"License: Expat\" line" % name]
    body = lines[len(head) + 1:]
    problems = []
    if head[0] != "Format: " + COPYRIGHT_FORMAT:
        problems.append("%s: copyright starts with %r" % (name, head[0]))
    for field in ("Files: *", "Copyright: " + holder):
        if field not in head:
            problems.append("%s: copyright lacks %r" % (name, field))
    unfolded = "\n".join("" if line == " ." else line[1:] for line in body)
    if not all(line.startswith(" ") for line in body) or unfolded != permission:
        problems.append("%s: the licence text differs from LICENSE" % name)
    return problems


def package_problems(name, deb, out, expected_files):
    """File list, modes, control fields and copyright of one package."""
    problems = []
    files = package_files(deb)
    problems += ["%s: %s" % (name, problem) for problem in installed_files.differences(
        [path for path, _ in files], ["usr/" + pattern for pattern in expected_files])]
    for path, mode in files:
        if mode.startswith("l"):
            want = "lrwxrwxrwx" if re.search(r"/libxyzio\.so(\.\d+)?$", path) else "no link"
        else:
            want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
        if mode != want:
            problems.append("%s: %s has mode %s, expected %s" % (name, path, mode, want))

    root = os.path.join(out, "only-" + name)
    run("dpkg-deb", "-x", deb, root)
    copyright = os.path.join(root, "usr/share/doc", name, "copyright")
    if os.path.isfile(copyright):
        with open(copyright) as text:
            problems += copyright_problems(name, text.read())
    return problems


def control(deb):
    return {field: run("dpkg-deb", "-f", deb, field).strip()
            for field in ("Package", "Version", "Architecture", "Maintainer", "Depends")}


def depends_problems(fields, programs, library):
    """Each package's Depends against what its files load."""
    problems = []
    version = fields[PROGRAMS]["Version"]
    for name, elves in ((PROGRAMS, programs), (RUNTIME, [library])):
        names = depends_names(fields[name]["Depends"])
        wanted = set().union(*(needed_packages(elf) for elf in elves))
        if names != wanted:
            problems.append("%s: Depends names %s, its files load libraries of %s"
                            % (name, sorted(names), sorted(wanted)))
        if not ALWAYS <= names:
            problems.append("%s: Depends lacks the C and C++ runtime: %s" % (name, sorted(names)))
        if any(entry.endswith("-dev") or entry == RUNTIME for entry in names):
            problems.append("%s: Depends names %s" % (name, sorted(names)))
    if not any("glut" in entry for entry in depends_names(fields[PROGRAMS]["Depends"])):
        problems.append("%s: Depends lacks GLUT" % PROGRAMS)
    if fields[DEV]["Depends"] != "%s (= %s)" % (RUNTIME, version):
        problems.append("%s: Depends is %r" % (DEV, fields[DEV]["Depends"]))
    if PYTHON in fields:
        names = depends_names(fields[PYTHON]["Depends"])
        modules = glob.glob(os.path.join(os.path.dirname(library), "..", "python", "xyzio",
                                         "_xyzio*.so"))
        wanted = set().union(*(needed_packages(m) for m in modules)) | {"python3",
                                                                        "python3-numpy"}
        if len(modules) != 1 or names != wanted:
            problems.append("%s: Depends names %s, its module loads libraries of %s"
                            % (PYTHON, sorted(names), sorted(wanted)))
    return problems


def unpacked_problems(debs, out, libdir, link_flags):
    """Unpacks all packages into one folder of out.  Each stripped program,
    run there on a prefix that names no file, must get as far as its first
    reader and end with that reader's message and status 1; the example
    must build against the unpacked library and run."""
    root = os.path.join(out, "root")
    for deb in debs.values():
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

    if PYTHON in debs:
        problems += unpacked_module_problems(root, out)

    lib = os.path.join(root, "usr", libdir)
    sonames = example_install.dynamic_entries(os.path.join(lib, "libxyzio.so"), "SONAME")
    if sonames != [example_install.SONAME]:
        problems.append("packaged libxyzio.so has the sonames %s" % sonames)
    for static in (False, True):
        built = example_install.build_with_cmake(os.path.join(root, "usr"), out, static,
                                                 link_flags)
        problems += example_install.linked_problems(built, static, lib)
        problems += example_install.example_problems(built, out)
    return problems


def unpacked_module_problems(root, out):
    """The packaged module, found by Debian's python3 where the package puts
    it, reads the packaged cube."""
    packages = os.path.join(root, "usr/lib/python3/dist-packages")
    result = subprocess.run(
        ["/usr/bin/python3", "-c",
         "import sys, xyzio; m = xyzio.read(sys.argv[1]); "
         "print(xyzio.__file__.startswith(sys.argv[2]), len(m.points), len(m.faces))",
         os.path.join(root, "usr/share/spinviewers/samples/cube"), packages],
        capture_output=True, text=True, cwd=out, timeout=60,
        env=dict(os.environ, PYTHONPATH=packages))
    if result.returncode != 0 or result.stdout != "True 8 6\n":
        return ["packaged module: status %d, output %r %r"
                % (result.returncode, result.stdout, result.stderr[-300:])]
    return []


def main():
    build, libdir, programs, library = sys.argv[1:5]
    programs = programs.split(",")
    link_flags = sys.argv[5:]
    expected = installed_files.expected(libdir)
    problems = []
    with tempfile.TemporaryDirectory() as out:
        run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake"))
        made = sorted(os.path.basename(deb) for deb in glob.glob(os.path.join(out, "*.deb")))
        debs = {name: os.path.join(out, made_name) for name in expected for made_name in made
                if made_name.startswith(name + "_")}
        print("packages:", " ".join(made))
        if len(made) != len(expected) or len(debs) != len(expected):
            print("FAIL: cpack made %s, expected one package of each of %s"
                  % (made, sorted(expected)))
            return 1

        fields = {name: control(deb) for name, deb in debs.items()}
        arch = run("dpkg", "--print-architecture").strip()
        for name, field in sorted(fields.items()):
            print("%s Depends: %s" % (name, field["Depends"]))
            if field["Package"] != name:
                problems.append("Package is %r, expected %r" % (field["Package"], name))
            if not re.fullmatch(r"\d+\.\d+\.\d+", field["Version"]) \
                    or field["Version"] != fields[PROGRAMS]["Version"]:
                problems.append("%s: Version is %r" % (name, field["Version"]))
            if field["Architecture"] != arch:
                problems.append("%s: Architecture is %r" % (name, field["Architecture"]))
            if not field["Maintainer"]:
                problems.append("%s: no Maintainer" % name)
            problems += package_problems(name, debs[name], out, expected[name])
        problems += depends_problems(fields, programs, library)

        shlibs = run("dpkg-deb", "--info", debs[RUNTIME], "shlibs").strip()
        if shlibs != "libxyzio 1 %s (>= %s)" % (RUNTIME, fields[RUNTIME]["Version"]):
            problems.append("%s: shlibs is %r" % (RUNTIME, shlibs))

        problems += unpacked_problems(debs, out, libdir, link_flags)

    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
