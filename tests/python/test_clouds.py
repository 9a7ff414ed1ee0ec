"""The point clouds through the Python module: PCD, LAS and the text clouds
(.xyzn, .xyzrgb, .pts) read in Python exactly as the C++ readers read them
(tests/tools' cloud_dump, named by CLOUD_DUMP), with what the file told in
Mesh.source; written with every option and read back equal; a LAS file
read and written back keeps its integers, scale and offset; the library's
refusals (LAZ by name among them) raised as xyzio.Error with its message.

The files are written here: text by hand, PCD binary and LAS with Python's
struct from their published layouts."""

import os
import struct
import subprocess

import numpy as np
import pytest

import xyzio
from conftest import REPO

CLOUD_DUMP = os.environ.get("CLOUD_DUMP", "")

PCD_ASCII = (b"# a cloud\nVERSION 0.7\nFIELDS x y z rgb normal_x normal_y normal_z\n"
             b"SIZE 4 4 4 4 4 4 4\nTYPE F F F U F F F\nCOUNT 1 1 1 1 1 1 1\nWIDTH 2\n"
             b"HEIGHT 2\nVIEWPOINT 1.5 -2 3 0.5 0.5 0.5 0.5\nPOINTS 4\nDATA ascii\n"
             b"0.5 1.25 -2 16711680 0 0 1\nnan nan nan 0 0 0 1\n3 4 5 255 0 1 0\n"
             b"-0.125 8 1e3 65280 1 0 0\n")


def pcd_binary():
    """A PCD 0.7 binary cloud of doubles and an intensity, by struct."""
    points = [(0.1, -2.5, 1e-3, 7), (123456.789, 0.0, -0.0, 9), (1e10, -1e-10, 3.0, 1)]
    head = (b"VERSION 0.7\nFIELDS x y z intensity\nSIZE 8 8 8 2\nTYPE F F F U\n"
            b"COUNT 1 1 1 1\nWIDTH 3\nHEIGHT 1\nPOINTS 3\nDATA binary\n")
    return head + b"".join(struct.pack("<dddH", *p) for p in points)


LAS_SCALE = (0.01, 0.001, 0.25)
LAS_OFFSET = (1000.5, -20.0, 3.0)
# (x, y, z integers, return number, classification, red, green, blue)
LAS_POINTS = [((1, -2, 3), 1, 2, 0, 128, 255), ((-150000, 77, 0), 2, 2, 10, 20, 30),
              ((2**20, -2**30, 12345), 1, 6, 255, 0, 1)]


def las_file():
    """A LAS 1.2 file of point format 2 (RGB), by struct."""
    records = b"".join(struct.pack("<iiiHBBbBHHHH", *xyz, 100, ret | (2 << 3), cls, 0, 0, 0,
                                   r, g, b) for xyz, ret, cls, r, g, b in LAS_POINTS)
    coords = [[xyz[j] * LAS_SCALE[j] + LAS_OFFSET[j] for xyz, *_ in LAS_POINTS]
              for j in range(3)]
    by_return = [sum(1 for p in LAS_POINTS if p[1] == k) for k in range(1, 6)]
    bounds = [v for j in range(3) for v in (max(coords[j]), min(coords[j]))]
    head = struct.pack("<4sHH16sBB32s32sHHHIIBHI5I3d3d6d", b"LASF", 0, 0, bytes(16), 1, 2,
                       b"python struct", b"test_clouds", 1, 2027, 227, 227, 0, 2, 26,
                       len(LAS_POINTS), *by_return, *LAS_SCALE, *LAS_OFFSET, *bounds)
    return head + records


TEXT = {
    "xyzn": b"0.5 1.25 -2 0 0 1\n3 4 5 1 0 0\n1e-300 -7.75 0.1 0 1 0\n",
    "xyzrgb": b"0.5 1.25 -2 1 0 0.5\n3 4 5 0.25 0.75 1\n",
    "pts": b"3\n0.5 1.25 -2 10 255 0 7\n3 4 5 -3 1 2 3\n0.1 0.2 0.3 0 4 5 6\n",
}
FILES = {"pcd": PCD_ASCII, "binary.pcd": pcd_binary(), "las": las_file(), **TEXT}


def dump(kind, path, out=None, option=None):
    """cloud_dump's lines of the file (and of the writing to out)."""
    if not os.access(CLOUD_DUMP, os.X_OK):
        raise RuntimeError("CLOUD_DUMP names no program: %r" % CLOUD_DUMP)
    args = [CLOUD_DUMP, kind, path] + ([out] if out else []) + ([option] if option else [])
    run = subprocess.run(args, capture_output=True, timeout=60)
    if run.returncode not in (0, 1) or run.stderr:
        raise RuntimeError("cloud_dump %s: status %d, %r" % (args, run.returncode, run.stderr))
    return run.returncode, run.stdout.decode("latin-1").replace("-nan", "nan").splitlines()


def facts(lines):
    """The lines of cloud_dump other than values, by their first word."""
    return {l.split(" ", 1)[0]: l.partition(" ")[2] for l in lines
            if l.split(" ", 1)[0] not in ("v", "c", "i", "dropped")}


def number(v):
    return "%.17g" % v


def python_lines(mesh):
    """mesh as cloud_dump prints a mesh's values."""
    kinds = {None: "none", "bytes": "bytes", "reals": "reals"}
    alpha = " alpha" if mesh.colors is not None and mesh.colors.shape[1] == 4 else ""
    out = ["points %d" % len(mesh.points), "colours %s%s" % (kinds[mesh.color_kind], alpha),
           "floats %d" % mesh.floats]
    out += ["dropped %s: %d" % item for item in mesh.source["dropped"].items()]
    out += ["v " + " ".join(map(number, p)) for p in mesh.points.tolist()]
    if mesh.colors is not None:
        out += ["c " + " ".join(map(number, c)) for c in mesh.colors.tolist()]
    return out


def kind_of(name):
    return name.rsplit(".", 1)[-1]


def fixture(folder, name, data=None):
    path = os.path.join(folder, name if "." in name else "cloud." + name)
    with open(path, "wb") as f:
        f.write(FILES[name] if data is None else data)
    return path


@pytest.mark.parametrize("name", sorted(FILES))
def test_read_as_the_library_reads(folder, name):
    path = fixture(folder, name)
    status, lines = dump(kind_of(name), path)
    assert status == 0, lines
    mesh = xyzio.read(path)
    values = [l for l in lines if l.split(" ", 1)[0] in ("v", "c")]
    head = [l for l in lines if l.split(" ", 1)[0] in ("points", "colours", "floats", "dropped")]
    assert python_lines(mesh) == head + values
    assert mesh.source["format"] == kind_of(name).upper()
    told, source = facts(lines), mesh.source
    if kind_of(name) == "pcd":
        assert told["data"] == {"compressed": "binary_compressed"}.get(source["data"],
                                                                      source["data"])
        assert told["version"] == source["version"]
        assert told["size"] == "%d %d" % (source["width"], source["height"])
        assert told["viewpoint"] == " ".join(map(number, source["viewpoint"]))
        assert told["missing"] == str(source["missing"])
    if kind_of(name) == "las":
        assert told["version"] == source["version"]
        assert told["format"] == str(source["point_format"])
        assert told["scale"] == " ".join(map(number, source["scale"]))
        assert told["offset"] == " ".join(map(number, source["offset"]))
        assert told["classes"] == " ".join("%d:%d" % kv for kv in source["classes"].items())
        assert told["returns"] == " ".join("%d:%d" % kv for kv in source["returns"].items())
        assert told["colours16"] == str(int(source["colors_16_bit"]))


def test_what_the_files_told(folder):
    """The facts against the files as written here, not only cloud_dump."""
    pcd = xyzio.read(fixture(folder, "pcd")).source
    assert (pcd["data"], pcd["version"], pcd["width"], pcd["height"], pcd["missing"]) == (
        "ascii", "0.7", 2, 2, 1)
    assert pcd["viewpoint"] == (1.5, -2.0, 3.0, 0.5, 0.5, 0.5, 0.5)
    las = xyzio.read(fixture(folder, "las"))
    assert las.source["version"] == "1.2" and las.source["point_format"] == 2
    assert las.source["scale"] == LAS_SCALE and las.source["offset"] == LAS_OFFSET
    assert las.source["classes"] == {2: 2, 6: 1} and las.source["returns"] == {1: 2, 2: 1}
    assert las.colors.tolist() == [list(p[3:]) for p in LAS_POINTS]


# (file read, file written, write options)
ROUND_TRIPS = [("pcd", "out.pcd", {"pcd": "ascii"}), ("pcd", "out.pcd", {"pcd": "binary"}),
               ("pcd", "out.pcd", {"pcd": "compressed"}), ("binary.pcd", "out.pcd", {}),
               ("las", "out.las", {}), ("pcd", "out.las", {"las_scale": 0.125}),
               ("xyzn", "out.xyzn", {}), ("xyzrgb", "out.xyzrgb", {}), ("pts", "out.pts", {}),
               ("binary.pcd", "out.pts", {}), ("xyzrgb", "out.pcd", {"pcd": "compressed"})]


@pytest.mark.parametrize("name, out, options", ROUND_TRIPS)
def test_written_and_read_back_equal(folder, name, out, options):
    mesh = xyzio.read(fixture(folder, name))
    target = os.path.join(folder, out)
    xyzio.write(target, mesh, **options)
    back = xyzio.read(target)
    assert np.array_equal(back.points, mesh.points)
    assert back.points.dtype == np.float64
    if kind_of(out) == kind_of(name):
        assert back.color_kind == mesh.color_kind
        assert (back.colors is None) == (mesh.colors is None)
        if mesh.colors is not None:
            assert np.array_equal(back.colors, mesh.colors)
    if "pcd" in options:
        assert back.source["data"] == options["pcd"]
    # What Python wrote the C++ reader reads the same.
    status, lines = dump(kind_of(out), target)
    assert status == 0 and python_lines(back) == [l for l in lines if l.split(" ", 1)[0] in (
        "points", "colours", "floats", "dropped", "v", "c")]


def las_integers(path):
    """(scale, offset, the records' integers) of a LAS file, by cloud_dump."""
    status, lines = dump("las", path)
    assert status == 0, lines
    told = facts(lines)
    return told["scale"], told["offset"], [l for l in lines if l.startswith("i ")]


def test_las_read_and_written_keeps_its_integers(folder):
    path = fixture(folder, "las")
    out = os.path.join(folder, "again.las")
    xyzio.write(out, xyzio.read(path))
    kept = las_integers(out)
    assert kept == las_integers(path)
    assert kept[2] == ["i %d %d %d" % p[0] for p in LAS_POINTS]
    # A grid the writer would not make by itself: the default scale is 0.001.
    assert kept[0] == "0.01 0.001 0.25"


def test_las_points_changed_get_a_new_grid(folder):
    """A point changed in place (the arrays are the library's) is not
    written with the old integers, nor are new points, nor an asked scale."""
    mesh = xyzio.read(fixture(folder, "las"))
    mesh.points[0, 0] += 0.5
    out = os.path.join(folder, "changed.las")
    xyzio.write(out, mesh)
    scale, offset, integers = las_integers(out)
    assert scale == "0.001 0.001 0.001"
    back = xyzio.read(out)
    assert abs(back.points - mesh.points).max() <= 0.0005
    assert back.points[0, 0] == pytest.approx(mesh.points[0, 0], abs=0.0005)
    # The same Mesh unchanged again, but with a scale asked for.
    fresh = xyzio.read(fixture(folder, "las"))
    xyzio.write(out, fresh, las_scale=0.5)
    assert las_integers(out)[0] == "0.5 0.5 0.5"
    # The points as arrays, not the Mesh read: no grid comes with them.
    xyzio.write(out, points=fresh.points, colors=fresh.colors)
    assert las_integers(out)[0] == "0.001 0.001 0.001"


def laz_signature():
    """The LAS file with the compressed bits of its point format set."""
    data = bytearray(las_file())
    data[104] |= 0x80
    return bytes(data)


# (file name, bytes): each refused by the library.
REFUSED = [("laz.las", laz_signature()), ("cloud.laz", laz_signature()),
           ("short.las", las_file()[:-7]),
           ("bad.pcd", PCD_ASCII.replace(b"POINTS 4", b"POINTS 5")),
           ("bad.xyzn", TEXT["xyzn"] + b"1 2 3\n"),
           ("bad.xyzrgb", b"1 2 3 0.5 0.5\n"),
           ("bad.pts", b"4\n1 2 3\n")]


@pytest.mark.parametrize("name, data", REFUSED, ids=[r[0] for r in REFUSED])
def test_refusals_are_the_library_message(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    kind = {"laz": "las"}.get(kind_of(name), kind_of(name))
    status, lines = dump(kind, path)
    assert status == 1, lines
    refused = [l for l in lines if l.startswith("refused line ")][0]
    line, _, message = refused[len("refused line "):].partition(": ")
    with pytest.raises(xyzio.Error) as raised:
        xyzio.read(path)
    assert raised.value.message == message
    assert (raised.value.line or 0) == int(line)
    assert raised.value.path == path
    if "laz" in name:
        assert "is LAZ (compressed LAS)" in message


def test_write_refusals(folder):
    """The writer's refusal as xyzio.Error, the options' as ValueError, and
    nothing on disk."""
    mesh = xyzio.read(fixture(folder, "xyzn"))
    out = os.path.join(folder, "out.xyzrgb")
    status, lines = dump("xyzn", fixture(folder, "xyzn"), out)
    assert status == 1
    with pytest.raises(xyzio.Error) as raised:
        xyzio.write(out, mesh)
    assert "not written: " + raised.value.message in lines
    bad = [("out.pcd", {"pcd": "zip"}), ("out.ply", {"pcd": "ascii"}),
           ("out.las", {"las_scale": 0}), ("out.las", {"las_scale": float("nan")}),
           ("out.las", {"las_scale": True}), ("out.pcd", {"las_scale": 0.1}),
           ("out.laz", {})]
    for name, options in bad:
        with pytest.raises(ValueError) as raised:
            xyzio.write(os.path.join(folder, name), mesh, **options)
        assert not isinstance(raised.value, xyzio.Error), (name, options)
    assert sorted(os.listdir(folder)) == ["cloud.xyzn"]


def test_readme_names_every_format():
    """The README's Python section names every extension the module takes."""
    text = open(os.path.join(REPO, "README.md")).read()
    section = text.split("### From Python: import xyzio", 1)[1].split("\n### ", 1)[0]
    for extensions in xyzio.formats().values():
        for extension in extensions:
            assert "." + extension in section or extension.upper() in section, extension
