#!/usr/bin/env python3
"""Installs a build into a temporary prefix and builds examples/ against
the installed library in four ways: with find_package (xyzio::xyzio and
xyzio::xyzio_static) in a fresh CMake project, and with g++ and pkg-config
(xyzio and xyzio-static).  Each program must run and print what the example
computes; the shared builds must load the installed libxyzio.so.1, the
static ones must not need it.  The installed library must carry the soname
libxyzio.so.1, and the installed viewers must not need it.

The CMake builds make ply_counts too, which must print the counts of a
small binary PLY written here.

Usage: example_install.py BUILD_DIR LIBDIR [LINK_FLAG ...]
       example_install.py --run PROGRAM PLY_COUNTS
LINK_FLAGs are what a program linking this build's library needs besides
it (the sanitizer runtime of a sanitized build).  --run runs one built
example and checks its output.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
SONAME = "libxyzio.so.1"
# The tetrahedron the example writes, as it reads it back.
EXPECTED_OUTPUT = """4 points, 4 faces
point 0: 0 0 0
point 1: 0.1 0 0
point 2: 0 0.1 0
point 3: 0 0 0.1
face 0: 0 2 1
face 1: 0 1 3
face 2: 1 2 3
face 3: 0 3 2
read back as written: yes
"""
# The files it writes there, byte for byte.
EXPECTED_FILES = {
    "tetrahedron.xyz": "# a tetrahedron\n0 0 0\n0.1 0 0\n0 0.1 0\n0 0 0.1\n",
    "tetrahedron.xyzf": "# a tetrahedron\n0 2 1\n0 1 3\n1 2 3\n0 3 2\n",
}

# A binary PLY of a triangle with colours and a property the mesh leaves
# out, and what ply_counts prints of it.
PLY_FILE = (b"ply\nformat binary_little_endian 1.0\nelement vertex 3\n"
            b"property double x\nproperty double y\nproperty double z\n"
            b"property uchar red\nproperty uchar green\nproperty uchar blue\n"
            b"property float quality\nelement face 1\n"
            b"property list uchar int vertex_indices\nend_header\n"
            + b"".join(struct.pack("<3d3Bf", x, y, 0.5, 255, 0, 0, 1.0)
                       for x, y in ((0, 0), (1, 0), (0, 1)))
            + struct.pack("<B3i", 3, 0, 1, 2))
PLY_OUTPUT = """3 points (doubles), 1 faces, 0 lines
colours: bytes
dropped: vertex property quality (3)
"""


def run(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise RuntimeError("%s ended with status %d:\n%s%s"
                           % (" ".join(command), result.returncode, result.stdout, result.stderr))
    return result.stdout


def dynamic_entries(path, kind):
    """The NEEDED or SONAME entries of an ELF file."""
    return re.findall(r"\(%s\)\s+[^[]*\[([^]]+)\]" % kind, run("readelf", "-d", path))


def example_problems(program, work, env=None):
    """Runs a built example in a folder of its own; what is wrong with its
    output and the files it writes."""
    folder = tempfile.mkdtemp(dir=work)
    result = subprocess.run([program, folder], capture_output=True, text=True, env=env,
                            stdin=subprocess.DEVNULL, timeout=30)
    if result.returncode != 0 or result.stdout != EXPECTED_OUTPUT or result.stderr:
        return ["%s: status %d, output %r, errors %r"
                % (program, result.returncode, result.stdout, result.stderr)]
    written = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), newline="") as text:
            written[name] = text.read()
    if written != EXPECTED_FILES:
        return ["%s wrote %r" % (program, written)]
    return []


def ply_counts_problems(program, work, env=None):
    """ply_counts on PLY_FILE: its output, and a refusal for a cut copy."""
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "triangle.ply")
    with open(path, "wb") as f:
        f.write(PLY_FILE)
    result = subprocess.run([program, path], capture_output=True, text=True, env=env, timeout=30)
    if result.returncode != 0 or result.stdout != PLY_OUTPUT or result.stderr:
        return ["%s: status %d, output %r, errors %r"
                % (program, result.returncode, result.stdout, result.stderr)]
    with open(path, "wb") as f:
        f.write(PLY_FILE[:-1])
    result = subprocess.run([program, path], capture_output=True, text=True, env=env, timeout=30)
    want = ("ply_counts: PLY: %s: at byte %d: the list of face 0 (3 corners) runs past the end "
            "of the file\n" % (path, len(PLY_FILE) - 13))
    if result.returncode != 1 or result.stderr != want:
        return ["%s on a cut file: status %d, errors %r" % (program, result.returncode,
                                                           result.stderr)]
    return []


def build_with_cmake(prefix, work, static, link_flags):
    """examples/ configured afresh against prefix; the built program."""
    build = os.path.join(work, "cmake-static" if static else "cmake-shared")
    run("cmake", "-S", EXAMPLES, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
        "-DXYZIO_EXAMPLE_STATIC=" + ("ON" if static else "OFF"),
        "-DCMAKE_EXE_LINKER_FLAGS=" + " ".join(link_flags))
    run("cmake", "--build", build)
    return os.path.join(build, "xyzio_example")


def build_with_pkg_config(prefix, libdir, work, module, link_flags):
    """g++ on the example with pkg-config's flags for module; the program."""
    env = dict(os.environ, PKG_CONFIG_LIBDIR=os.path.join(prefix, libdir, "pkgconfig"))
    flags = run("pkg-config", "--cflags", "--libs", module, env=env).split()
    program = os.path.join(work, module + "-example")
    run("g++", "-std=c++17", "-o", program, os.path.join(EXAMPLES, "xyzio_example.cpp"),
        *flags, *link_flags)
    return program


def loaded_library(program, env=None):
    """The path ldd resolves libxyzio.so.1 of program to, or None."""
    match = re.search(r"^\s*" + re.escape(SONAME) + r" => (\S+)", run("ldd", program, env=env),
                      re.M)
    return match.group(1) if match else None


def linked_problems(program, static, lib, env=None):
    """What is wrong with how program links the library installed in lib."""
    needed = SONAME in dynamic_entries(program, "NEEDED")
    if static:
        return ["%s links libxyzio.a but needs %s" % (program, SONAME)] if needed else []
    if not needed:
        return ["%s does not need %s" % (program, SONAME)]
    loaded = loaded_library(program, env)
    if loaded is None or os.path.realpath(loaded) != os.path.realpath(os.path.join(lib, SONAME)):
        return ["%s loads %s, not the one in %s" % (program, loaded, lib)]
    return []


def installed_problems(prefix, libdir, work, link_flags):
    lib = os.path.join(prefix, libdir)
    problems = []
    sonames = dynamic_entries(os.path.join(lib, "libxyzio.so"), "SONAME")
    if sonames != [SONAME]:
        problems.append("libxyzio.so has the sonames %s" % sonames)
    for viewer in ("meshspin", "wirespin"):
        needed = dynamic_entries(os.path.join(prefix, "bin", viewer), "NEEDED")
        if any(name.startswith("libxyzio") for name in needed):
            problems.append("installed %s needs %s" % (viewer, needed))

    for static in (False, True):
        program = build_with_cmake(prefix, work, static, link_flags)
        counts = os.path.join(os.path.dirname(program), "ply_counts")
        found = (linked_problems(program, static, lib) + example_problems(program, work)
                 + linked_problems(counts, static, lib) + ply_counts_problems(counts, work))
        report("find_package, " + ("xyzio::xyzio_static" if static else "xyzio::xyzio"), found)
        problems += found
    env = dict(os.environ, LD_LIBRARY_PATH=lib)
    for module, static in (("xyzio", False), ("xyzio-static", True)):
        program = build_with_pkg_config(prefix, libdir, work, module, link_flags)
        found = linked_problems(program, static, lib, env) + example_problems(program, work, env)
        report("pkg-config " + module, found)
        problems += found
    return problems


def report(how, problems):
    print("%s: the example built with %s" % ("FAIL" if problems else "ok", how))


def main():
    if sys.argv[1] == "--run":
        with tempfile.TemporaryDirectory() as work:
            problems = example_problems(sys.argv[2], work) + ply_counts_problems(sys.argv[3], work)
    else:
        build, libdir, link_flags = sys.argv[1], sys.argv[2], sys.argv[3:]
        with tempfile.TemporaryDirectory() as work:
            prefix = os.path.join(work, "prefix")
            run("cmake", "--install", build, "--prefix", prefix)
            problems = installed_problems(prefix, libdir, work, link_flags)
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
