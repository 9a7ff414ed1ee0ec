"""Hostile and refused files through xyzio.read: every file of the fuzz
corpus of the four mesh readers reads in Python exactly as the C++ reader
reads it, or raises xyzio.Error with the C++ reader's message and line;
the table of refusals (tests/fuzz/refusals_test.py) and the hostile OBJ
and STL files (tests/hostile/hostile_mesh_test.py) give the same; none
crashes the interpreter."""

import ast
import os
import re
import runpy
import types

import pytest

import xyzio
from conftest import REPO, cpp_reading, python_reading

CORPUS = os.path.join(REPO, "tests", "fuzz", "corpus")
FOLDERS = {"ply_file": "ply", "off_file": "off", "obj_file": "obj", "stl_file": "stl"}


def corpus_files():
    files = [(kind, os.path.join(CORPUS, folder, name))
             for folder, kind in sorted(FOLDERS.items())
             for name in sorted(os.listdir(os.path.join(CORPUS, folder)))]
    if len(files) < 100:
        raise RuntimeError("the fuzz corpus in %s holds %d files" % (CORPUS, len(files)))
    return files


def python_outcome(kind, path):
    """(refused, text) as mesh_dump prints it, from xyzio.read."""
    try:
        mesh = xyzio.read(path, format=kind)
    except xyzio.Error as e:
        assert e.path == path
        assert (e.byte is not None) == e.message.startswith("at byte ")
        return True, "refused line %d: %s\n" % (e.line or 0, e.message)
    return False, python_reading(mesh)


@pytest.mark.parametrize("folder", sorted(FOLDERS))
def test_corpus_reads_as_the_library_reads_it(folder):
    kind = FOLDERS[folder]
    differ = []
    files = [path for k, path in corpus_files() if k == kind]
    for path in files:
        want = cpp_reading(kind, path)
        got = python_outcome(kind, path)
        if got != want:
            differ.append("%s: %r, C++ %r" % (os.path.basename(path), got[1][:200],
                                               want[1][:200]))
    assert not differ, "\n".join(differ[:20])


def refusal_table():
    """REFUSALS of tests/fuzz/refusals_test.py, read as data."""
    source = open(os.path.join(REPO, "tests", "fuzz", "refusals_test.py")).read()
    for node in ast.parse(source).body:
        if isinstance(node, ast.Assign) and getattr(node.targets[0], "id", "") == "REFUSALS":
            return ast.literal_eval(node.value)
    raise RuntimeError("refusals_test.py has no REFUSALS")


@pytest.mark.parametrize("name,message", refusal_table())
def test_each_refusal_with_the_library_message(name, message):
    path = os.path.join(CORPUS, name)
    with pytest.raises(xyzio.Error) as raised:
        xyzio.read(path)
    e = raised.value
    where = "line %d: " % e.line if e.line else ""
    assert where + e.message == message
    assert str(e) == "%s: %s" % (path, message)
    if message.startswith("at byte "):
        assert e.byte == int(message.split()[2].rstrip(":").replace(",", ""))
    assert isinstance(e, ValueError)


def hostile_module(name):
    """The names a test file of tests/hostile defines (its tables), run
    as a file, not as the test it is."""
    path = os.path.join(REPO, "tests", "hostile", name + ".py")
    return types.SimpleNamespace(**runpy.run_path(path))


HOSTILE_ROWS = hostile_module("hostile_mesh_test").ROWS


@pytest.mark.parametrize("kind,name,data,expected", HOSTILE_ROWS,
                         ids=[row[1] for row in HOSTILE_ROWS])
def test_hostile_files(folder, kind, name, data, expected):
    path = os.path.join(folder, "in." + kind)
    with open(path, "wb") as f:
        f.write(data)
    if expected is None:
        xyzio.read(path)
    else:
        with pytest.raises(xyzio.Error) as raised:
            xyzio.read(path)
        assert expected in raised.value.message


def test_file_that_cannot_be_opened(folder):
    missing = os.path.join(folder, "none.ply")
    with pytest.raises(FileNotFoundError) as raised:
        xyzio.read(missing)
    assert raised.value.errno == 2 and raised.value.filename == missing
    locked = os.path.join(folder, "locked.off")
    with open(locked, "w") as f:
        f.write("OFF\n0 0 0\n")
    os.chmod(locked, 0)
    if os.geteuid() != 0:
        with pytest.raises(PermissionError):
            xyzio.read(locked)
    with pytest.raises(FileNotFoundError):
        xyzio.read(os.path.join(folder, "no_set.xyz"))


def test_unknown_format_and_bad_arguments(folder):
    path = os.path.join(folder, "model.dae")
    with open(path, "w") as f:
        f.write("<COLLADA/>")
    with pytest.raises(xyzio.Error, match="unknown format"):
        xyzio.read(path)
    with pytest.raises(ValueError, match="format"):
        xyzio.read(path, format="dae")
    with pytest.raises(ValueError, match="columns"):
        xyzio.read(path, format="ply", columns="xyzrgb")
    with pytest.raises(ValueError, match="threads"):
        xyzio.read(path, format="pcd", threads=4)
    with pytest.raises(ValueError, match="threads"):
        xyzio.read(path, format="obj", threads=0)


def test_max_count(folder):
    path = os.path.join(folder, "m.obj")
    with open(path, "w") as f:
        f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    assert len(xyzio.read(path, max_count=3).points) == 3
    with pytest.raises(xyzio.Error, match="the file holds 3 points, more than the most allowed, 2"):
        xyzio.read(path, max_count=2)
    with open(path, "w") as f:
        f.write("v 0 0 0\nv 1 0 0\nf 1 2 1 2\n")
    with pytest.raises(xyzio.Error, match="the file holds 4 face references, more than the most"):
        xyzio.read(path, max_count=3)


def test_our_set_refusals(folder):
    prefix = os.path.join(folder, "set")
    with open(prefix + ".xyz", "w") as f:
        f.write("0 0 0\n1 0 x\n")
    with pytest.raises(xyzio.Error) as raised:
        xyzio.read(prefix)
    assert raised.value.path == prefix + ".xyz" and raised.value.line == 2
    with open(prefix + ".xyz", "w") as f:
        f.write("0 0 0\n1 0 0\n0 1 0\n")
    with open(prefix + ".xyzf", "w") as f:
        f.write("0 1 7\n")
    with pytest.raises(xyzio.Error, match="Face 0 refers to point 7, outside 0 to 2"):
        xyzio.read(prefix)


def test_what_is_not_a_regular_file(folder):
    fifo = os.path.join(folder, "pipe.ply")
    os.mkfifo(fifo)
    with pytest.raises(xyzio.Error, match="not a regular file"):
        xyzio.read(fifo)  # no writer: a reader that waited would hang here
    with pytest.raises(IsADirectoryError):
        xyzio.read(folder, format="off")
    with pytest.raises(xyzio.Error, match="not a regular file"):
        xyzio.read("/dev/zero", format="stl")
    prefix = os.path.join(folder, "set")
    with open(prefix + ".xyz", "w") as f:
        f.write("0 0 0\n1 0 0\n0 1 0\n")
    os.mkfifo(prefix + ".xyzf")
    with pytest.raises(xyzio.Error, match="not a regular file") as raised:
        xyzio.read(prefix)
    assert raised.value.path == prefix + ".xyzf"




HOSTILE = hostile_module("hostile_test")


@pytest.mark.parametrize("name,data,message", HOSTILE.MESH_CASES,
                         ids=[case[0] for case in HOSTILE.MESH_CASES])
def test_hostile_ply_and_off_with_the_library_message(folder, name, data, message):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    if message is None:
        xyzio.read(path)
        return
    with pytest.raises(xyzio.Error) as raised:
        xyzio.read(path)
    e = raised.value
    assert ("line %d: " % e.line if e.line else "") + e.message == message


# The viewers' cases of our set whose files are plain bytes: a reader's
# fatal message is the module's xyzio.Error, title and explanation; a
# reference outside the points is refused with the viewers' words; the
# rules of the viewers alone (a flat set, a coordinate that is not finite)
# are no refusal of a reading.
SET_CASES = [case for case in HOSTILE.CASES
             if not case.get("stdin") and "prefix" not in case
             and all(isinstance(c, bytes) for c in case["files"].values())]
FATAL = re.compile(r"^\n(.*) - Fatal error!\n  (.*)\n$", re.S)


@pytest.mark.parametrize("case", SET_CASES, ids=[case["name"] for case in SET_CASES])
def test_hostile_sets_as_the_library_reads_them(folder, case):
    if len(SET_CASES) < 10:
        raise RuntimeError("hostile_test.py gives %d plain cases" % len(SET_CASES))
    side = {"side": "XYZF", "suffix": ".xyzf", "name": "MESHSPIN"}
    prefix = os.path.join(folder, "p")
    for suffix, contents in case["files"].items():
        with open(prefix + suffix.format(**side), "wb") as f:
            f.write(contents)
    fatal = FATAL.match(case["fatal"].format(**side)) if case.get("fatal") else None
    if fatal and (fatal.group(1).endswith("_READ") or "refers to point" in fatal.group(2)):
        with pytest.raises(xyzio.Error) as raised:
            xyzio.read(prefix)
        assert raised.value.message == fatal.group(2)
        if fatal.group(1).endswith("_READ"):
            assert raised.value.title == fatal.group(1)
    elif fatal:
        # The viewer ends at its own rule first; the module has only the
        # reference check after the reading.
        try:
            xyzio.read(prefix)
        except xyzio.Error as e:
            assert "refers to point" in e.message, e
    else:
        xyzio.read(prefix)
