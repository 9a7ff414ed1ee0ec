#!/usr/bin/env python3
"""xyzkit convert end to end, on the models of Debian's assimp-testmodels,
on the samples and on files made here.

XYZKIT names the built program, MODELS the folder of the test models
(/usr/share/assimp/models), SAMPLES the samples folder.  Each TestCase
class runs as a CTest test of its own (tests/xyzkit_convert/CMakeLists.txt
lists the classes found here); run one by hand with
  XYZKIT=... SAMPLES=... python3 -m unittest -v convert_test.Refusals
A model that is missing fails its test."""
import base64
import concurrent.futures
import json
import os
import pty
import pwd
import random
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree

XYZKIT = os.environ["XYZKIT"]
MODELS = os.environ.get("MODELS", "/usr/share/assimp/models")
SAMPLES = os.environ["SAMPLES"]


def run(*args, timeout=120):
    p = subprocess.run([XYZKIT, "convert", *args], capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stderr


def read_set(prefix):
    """Points as text triples, faces and lines as lists of point texts."""
    def data_lines(name):
        if not os.path.exists(name):
            return []
        with open(name) as f:
            return [l.split() for l in f if l.strip() and not l.startswith("#")]
    points = [tuple(w[:3]) for w in data_lines(prefix + ".xyz")]
    faces = [[points[int(i)] for i in w] for w in data_lines(prefix + ".xyzf")]
    lines = [[points[int(i)] for i in w] for w in data_lines(prefix + ".xyzl")]
    return points, faces, lines


def as_float(text):
    """The float32 a coordinate text stands for, as its bits."""
    return struct.unpack("<i", struct.pack("<f", float(text)))[0]


def canonical(points, faces, lines):
    """The same set whatever the order of points, faces and corners' start,
    each coordinate taken as the float32 it reads as."""
    def key(p):
        return tuple(as_float(t) for t in p)

    def rotated(face):
        face = [key(p) for p in face]
        k = face.index(min(face))
        return tuple(face[k:] + face[:k])
    return (sorted(map(key, points)), sorted(rotated(f) for f in faces),
            sorted(tuple(map(key, l)) for l in lines))


def near(a, b):
    """The points of two sets within one float step of each other, and the
    same face and line sizes (for text read by assimp's parser, which is
    not correctly rounded)."""
    pa, fa, la = canonical(*a)
    pb, fb, lb = canonical(*b)
    close = len(pa) == len(pb) and all(
        abs(x - y) <= 1 for p, q in zip(pa, pb) for x, y in zip(p, q))
    return (close and sorted(map(len, fa)) == sorted(map(len, fb))
            and sorted(map(len, la)) == sorted(map(len, lb)))


MODELS_KNOWN = {
    "OBJ/box.obj": (8, 6, 0),
    "OBJ/testline.obj": (8, 0, 6),
    "OBJ/testpoints.obj": (8, 0, 0),
    "OBJ/concave_polygon.obj": (64, 1, 0),
    "OFF/Cube.off": (8, 6, 0),
    "PLY/cube.ply": (8, 6, 0),
    "PLY/cube_binary.ply": (8, 12, 0),
    "STL/triangle.stl": (3, 1, 0),
}
MODELS_MORE = [
    "OBJ/spider.obj", "OBJ/WusonOBJ.obj", "OBJ/testmixed.obj",
    "OFF/Wuson.off", "PLY/Wuson.ply", "PLY/points.ply",
    "STL/Spider_ascii.stl", "STL/Spider_binary.stl", "STL/sphereWithHole.stl",
    "glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
    "3DS/fels.3ds", "Collada/duck.dae",
]
# Export format, options of convert, whether it holds lines, whether it needs
# triangles, whether it is read back with points alone, whether it is text
# (which assimp reads back to within one float step: its number parser is
# not correctly rounded).
EXPORTS = [
    ("ply", [], True, False, True, False),
    ("ply", ["--ascii"], True, False, True, True),
    ("obj", [], True, False, True, True),
    ("off", [], False, False, True, True),
    ("stl", [], False, True, False, False),
    ("stl", ["--ascii"], False, True, False, True),
    ("glb", [], True, True, True, False),
]

# Formats the library reads back itself, numbers correctly rounded; all but
# STL keep the points as the file holds them, STL joins equal positions as
# assimp's import does.
OURS_READ = {"ply", "off", "obj", "stl"}
KEPT_AS_HELD = {"ply", "off", "obj"}


class ConvertCase(unittest.TestCase):
    """A test with a folder of its own, self.work, gone after it."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.work = folder.name

    def expect_ok(self, args, what):
        """The report of a conversion that must succeed."""
        code, err = run(*args)
        self.assertEqual(code, 0, f"{what}: status {code}: {err}")
        return err

    def assert_refused(self, args, message, out):
        """xyzkit convert ARGS ends with status 1, its last line MESSAGE,
        and writes no OUT."""
        code, err = run(*args)
        last = err.rstrip("\n").split("\n")[-1]
        self.assertEqual((code, last), (1, message), f"refusal {args}")
        self.assertFalse(os.path.exists(out), f"refusal {args}: wrote {out}")


def round_trip(case, model):
    """MODEL imported, written in every format that holds what it has, and
    read back: the same set comes back."""
    work = case.work
    path = os.path.join(MODELS, model)
    case.assertTrue(os.path.exists(path), f"{model}: missing")
    tag = model.replace("/", "_").replace(".", "_")
    first = os.path.join(work, tag + "_a")
    code, err = run(path, first)
    case.assertEqual(code, 0, f"{model}: import: {err}")
    points, faces, lines = read_set(first)
    if model in MODELS_KNOWN:
        with case.subTest(check="counts"):
            case.assertEqual((len(points), len(faces), len(lines)), MODELS_KNOWN[model],
                             f"{model}: counts")
    for ext, opts, holds_lines, triangles, holds_points, text in EXPORTS:
        name = f"{model} -> {ext} {' '.join(opts)}"
        if (lines and not holds_lines) or (not faces and not holds_points):
            continue
        with case.subTest(export=name):
            source = first
            if triangles:
                source = os.path.join(work, tag + "_tri")
                code, err = run(first, source, "--triangulate")
                case.assertEqual(code, 0, f"{name}: triangulate: {err}")
            out = os.path.join(work, f"{tag}_b{len(opts)}.{ext}")
            again = os.path.join(work, f"{tag}_c_{ext}{len(opts)}")
            code, err = run(source, out, *opts)
            case.assertEqual(code, 0, f"{name}: export: {err}")
            code, err = run(out, again)
            case.assertEqual(code, 0, f"{name}: import again: {err}")
            before, after = read_set(source), read_set(again)
            if ext in KEPT_AS_HELD:
                # Every point comes back, in its order.
                case.assertEqual(before[0], after[0],
                                 f"{name}: the points came back in another order or number")
            else:
                # The import joins the points at the same position.
                before = (sorted(set(before[0])), before[1], before[2])
                after = (sorted(set(after[0])), after[1], after[2])
            exact = not text or ext in OURS_READ
            if exact:
                case.assertEqual(canonical(*before), canonical(*after),
                                 f"{name}: the set came back different")
            else:
                case.assertTrue(near(before, after), f"{name}: the set came back different")


def round_trip_test(model):
    def test(self):
        round_trip(self, model)
    test.__doc__ = f"{model} through every format and back."
    return test


class RoundTripObj(ConvertCase):
    """Round trips of the OBJ models."""


class RoundTripOffPly(ConvertCase):
    """Round trips of the OFF and PLY models."""


class RoundTripStl(ConvertCase):
    """Round trips of the STL models."""


class RoundTripScenes(ConvertCase):
    """Round trips of the glTF, 3DS and Collada scenes."""


ROUND_TRIP_CLASSES = {"OBJ": RoundTripObj, "OFF": RoundTripOffPly, "PLY": RoundTripOffPly,
                      "STL": RoundTripStl, "glTF2": RoundTripScenes, "3DS": RoundTripScenes,
                      "Collada": RoundTripScenes}
for _model in list(MODELS_KNOWN) + MODELS_MORE:
    _name = "test_" + re.sub(r"\W", "_", os.path.basename(_model))
    assert not hasattr(ROUND_TRIP_CLASSES[_model.split("/")[0]], _name), _name
    setattr(ROUND_TRIP_CLASSES[_model.split("/")[0]], _name, round_trip_test(_model))


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


def stl_facets(path):
    """(normal, corners) of every facet of a binary or ASCII STL."""
    data = open(path, "rb").read()
    if data.startswith(b"solid"):
        nums = []
        facets = []
        for line in data.decode().splitlines():
            w = line.split()
            if w[:2] == ["facet", "normal"]:
                nums = [tuple(map(float, w[2:5]))]
            elif w and w[0] == "vertex":
                nums.append(tuple(map(float, w[1:4])))
            elif w and w[0] == "endfacet":
                facets.append((nums[0], nums[1:]))
        return facets
    (n,) = struct.unpack_from("<I", data, 80)
    facets = []
    for k in range(n):
        v = struct.unpack_from("<12f", data, 84 + 50 * k)
        facets.append((v[0:3], [v[3:6], v[6:9], v[9:12]]))
    return facets


def gltf_text(meshes, nodes):
    """A glTF of float32 triangle meshes, each a list of 9n coordinates
    (points in order, a face of every three), and nodes, each a mesh number
    or (mesh, translation), the buffer inside it."""
    raw, views, accessors, gltf_meshes = b"", [], [], []
    for coordinates in meshes:
        count = len(coordinates) // 3
        for data, kind, type_ in ((struct.pack(f"<{len(coordinates)}f", *coordinates), 5126,
                                   "VEC3"),
                                  (struct.pack(f"<{count}H", *range(count)), 5123, "SCALAR")):
            views.append({"buffer": 0, "byteOffset": len(raw), "byteLength": len(data)})
            accessors.append({"bufferView": len(views) - 1, "componentType": kind,
                              "count": count, "type": type_})
            raw += data + b"\0" * (-len(data) % 4)
        position = accessors[-2]
        position["min"] = [min(coordinates[a::3]) for a in range(3)]
        position["max"] = [max(coordinates[a::3]) for a in range(3)]
        gltf_meshes.append({"primitives": [{"attributes": {"POSITION": len(accessors) - 2},
                                            "indices": len(accessors) - 1}]})
    gltf_nodes = [{"mesh": n} if isinstance(n, int) else {"mesh": n[0], "translation": n[1]}
                  for n in nodes]
    uri = "data:application/octet-stream;base64," + base64.b64encode(raw).decode()
    return json.dumps({"asset": {"version": "2.0"}, "scene": 0,
                       "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": gltf_nodes,
                       "meshes": gltf_meshes, "buffers": [{"byteLength": len(raw), "uri": uri}],
                       "bufferViews": views, "accessors": accessors})


def fixed_text(digits, q):
    """digits (no leading zero) times 10^q as people write it: "0.000123",
    "1200000", "2.5"."""
    k = len(digits)
    if q >= 0:
        return digits + "0" * q
    if k + q > 0:
        return digits[:k + q] + "." + digits[k + q:]
    return "0." + "0" * -(k + q) + digits


def random_decimal(rng, k, lead):
    """A decimal of k significant digits whose first digit stands for
    10^lead, as (digits, q)."""
    digits = str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(k - 1))
    digits = digits.rstrip("0") or "1"
    return digits, lead - len(digits) + 1


def write_binary_stl(path, coordinates):
    """A binary STL of float32 triangles, three points each, normals 0."""
    data = bytearray(b"triangles written by the number text test".ljust(80, b" "))
    triangles = [coordinates[i:i + 9] for i in range(0, len(coordinates), 9)]
    data += struct.pack("<I", len(triangles))
    for t in triangles:
        data += struct.pack("<12fH", 0.0, 0.0, 0.0, *t, 0)
    write(path, bytes(data), "wb")


def point_texts(prefix):
    return [t for p in read_set(prefix)[0] for t in p]


def obj_counts(path):
    """How many lines of each keyword an OBJ file holds."""
    counts = {}
    for line in open(path):
        w = line.split()
        if w:
            counts[w[0]] = counts.get(w[0], 0) + 1
    return counts


def gltf_positions(path):
    """Every vertex position of a glTF's meshes, as float32 triples read
    from its buffers."""
    doc = json.load(open(path))
    buffers = [open(os.path.join(os.path.dirname(path), b["uri"]), "rb").read()
               for b in doc["buffers"]]
    out = []
    for m in doc["meshes"]:
        for p in m["primitives"]:
            a = doc["accessors"][p["attributes"]["POSITION"]]
            v = doc["bufferViews"][a["bufferView"]]
            start = v.get("byteOffset", 0) + a.get("byteOffset", 0)
            stride = v.get("byteStride", 12)
            out += [struct.unpack_from("<3f", buffers[v["buffer"]], start + stride * k)
                    for k in range(a["count"])]
    return out


def names_in(folder):
    return sorted(os.listdir(folder))


def snapshot(folder):
    """Every name of folder with its bytes (or link text)."""
    out = {}
    for n in os.listdir(folder):
        path = os.path.join(folder, n)
        out[n] = ("link", os.readlink(path)) if os.path.islink(path) else open(path, "rb").read()
    return out


class small_tmpfs:
    """A tmpfs of the given size mounted at path while the block runs (we
    are root in CI); a mount that cannot be made fails the test."""

    def __init__(self, path, size):
        self.path, self.size = path, size

    def __enter__(self):
        os.makedirs(self.path, exist_ok=True)
        p = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + self.size, "tmpfs", self.path],
                           capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError(f"cannot mount a tmpfs at {self.path}: {p.stderr.strip()}")
        return self.path

    def __exit__(self, *exc):
        subprocess.run(["umount", self.path], check=True)


def fill_up(folder):
    """Fills the file system of folder to the last byte."""
    fd = os.open(os.path.join(folder, "fill"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        for size in (4096, 1):
            try:
                while True:
                    os.write(fd, b"\0" * size)
            except OSError:
                pass
    finally:
        os.close(fd)


def as_user(user):
    return dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])


def points_in(path):
    """The points a file holds, counted in the file itself."""
    ext = path.rsplit(".", 1)[1]
    data = open(path, "rb").read()
    if ext == "obj":
        return sum(1 for l in data.decode().split("\n") if l.startswith("v "))
    if ext in ("gltf", "glb"):
        if ext == "glb":
            length = struct.unpack_from("<I", data, 12)[0]
            data = data[20:20 + length]
        doc = json.loads(data)
        return sum(doc["accessors"][p["attributes"]["POSITION"]]["count"]
                   for m in doc["meshes"] for p in m["primitives"])
    if ext == "stl":
        count = struct.unpack_from("<I", data, 80)[0]
        corners = {data[84 + 50 * k + 12 + 12 * c: 84 + 50 * k + 24 + 12 * c]
                   for k in range(count) for c in range(3)}
        return len(corners)
    if ext == "dae":
        root = xml.etree.ElementTree.fromstring(data)
        return sum(int(a.get("count")) // 3 for a in root.iter()
                   if a.tag.endswith("float_array") and "positions" in (a.get("id") or ""))
    raise ValueError(ext)


class Usage(ConvertCase):
    """Usage errors and the names OUT may take."""

    def test_command_line(self):
        """Usage errors end with status 2 and write nothing; view without a
        display says so and points to render."""
        work = self.work
        cube = os.path.join(SAMPLES, "cube")
        out = os.path.join(work, "out.ply")
        more = "Run with --help for more information.\n"
        cases = [
            ([cube], "OUT is required\n" + more),
            ([cube, out, "extra"], "The following argument was not expected: extra\n" + more),
            ([cube, out, "--faces"], "Unknown option --faces\n" + more),
            ([cube, out, "--time-limit", "0"],
             "--time-limit: Value 0 not in range 0.001000 to 1000000.000000\n" + more),
            ([cube, out, "--memory-limit", "lots"],
             "--memory-limit: Value lots not in range 16 to 1073741824\n" + more),
            ([cube, out, "--max-count", "2147483648"],
             "--max-count: Value 2147483648 not in range 1 to 2147483647\n" + more),
            # the time limit is a finite decimal number
            ([cube, out, "--time-limit", "nan"],
             "--time-limit: Value nan not in range 0.001000 to 1000000.000000\n" + more),
            ([cube, out, "--time-limit", "0x10"],
             "--time-limit: Value 0x10 not in range 0.001000 to 1000000.000000\n" + more),
            ([cube, out, "--memory-limit", "0x400"],
             "--memory-limit: Value 0x400 not in range 16 to 1073741824\n" + more),
            ([cube, out, "--max-count", "1e3"],
             "--max-count: Value 1e3 not in range 1 to 2147483647\n" + more),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, err = run(*args)
                self.assertEqual((code, err), (2, message), f"usage {args}")
                self.assertFalse(os.path.exists(out), f"usage {args}: wrote {out}")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        p = subprocess.run([XYZKIT, "view", cube], capture_output=True, text=True, env=env,
                           timeout=60)
        want = (f"xyzkit: cannot view {cube}: there is no display (DISPLAY is not set); xyzkit "
                "render draws the viewer's picture into a PNG or GIF file without one\n")
        self.assertEqual((p.returncode, p.stderr, p.stdout), (1, want, ""),
                         "view without a display")

    def test_names(self):
        """Any output whose own name is legal is written; an empty one is a
        usage error."""
        work = self.work
        cube = os.path.join(SAMPLES, "cube")
        longest = "p" * (255 - len(".xyzf"))
        p = subprocess.run([XYZKIT, "convert", cube, longest], cwd=work, capture_output=True,
                           text=True, timeout=60)
        self.assertEqual((p.returncode, names_in(work)),
                         (0, [longest + ".xyz", longest + ".xyzf"]), f"long name: {p.stderr!r}")
        for out in ["", "sub/", ".xyz", "sub/.xyzf"]:
            with self.subTest(out=out):
                os.makedirs(os.path.join(work, "sub"), exist_ok=True)
                p = subprocess.run([XYZKIT, "convert", cube, out], cwd=work, capture_output=True,
                                   text=True, timeout=60)
                want = ("OUT: names no file: give a file name or the PREFIX of our data set\n"
                        "Run with --help for more information.\n")
                self.assertEqual((p.returncode, p.stderr), (2, want), f"name {out!r}")
                self.assertEqual(names_in(work),
                                 sorted([longest + ".xyz", longest + ".xyzf", "sub"]),
                                 f"name {out!r}: wrote")
                self.assertEqual(os.listdir(os.path.join(work, "sub")), [],
                                 f"name {out!r}: wrote in sub")


class Reports(ConvertCase):
    """What convert says it read, dropped, joined, split and wrote."""

    def test_report(self):
        """The whole report of a conversion that drops, joins and splits; the
        counts are the files' own."""
        work = self.work
        # The library's OBJ reader: the points as the file holds them, its
        # colours kept (OFF holds them), what it cannot keep named.
        model = os.path.join(MODELS, "OBJ/cube_with_vertexcolors.obj")
        c = obj_counts(model)
        out = os.path.join(work, "cube.off")
        code, err = run(model, out)
        # Its normals per corner kept in OFF, one a point: a point whose
        # corners disagree becomes one point for each normal.
        vn, pairs = [], set()
        for line in open(model):
            w = line.split()
            if w[:1] == ["vn"]:
                vn.append(tuple(w[1:4]))
            elif w[:1] == ["f"]:
                pairs |= {(t.split("/")[0], vn[int(t.split("/")[2]) - 1]) for t in w[1:]}
        split = len({p for p, _ in pairs if sum(q == p for q, _ in pairs) > 1})
        want = (f"xyzkit: read {model}: {c['v']} points, {c['f']} faces, 0 lines, with colours\n"
                f"xyzkit: dropped the file's groups ({c['g']}): OFF is written without them\n"
                f"xyzkit: split {split} points to keep their normals ({c['v']} points, now "
                f"{len(pairs)}): OFF holds one normal a point\n"
                f"xyzkit: wrote {out}: {len(pairs)} points, {c['f']} faces, 0 lines\n")
        self.assertEqual((code, err), (0, want), "report of an OBJ with colours")
        self.assertEqual(open(out).readline(), "CNOFF\n", "report: the colours were not written")
        model = os.path.join(MODELS, "OBJ/box.obj")
        c = obj_counts(model)
        out = os.path.join(work, "box.stl")
        code, err = run(model, out)
        want = (f"xyzkit: read {model}: {c['v']} points, {c['f']} faces, 0 lines\n"
                f"xyzkit: dropped the file's object names ({c['o']}): STL is written without them\n"
                f"xyzkit: dropped the file's material uses ({c['usemtl']}): "
                "STL is written without them\n"
                f"xyzkit: split {c['f']} polygons into triangles ({c['f']} faces, now 12): "
                "STL holds triangles only\n"
                f"xyzkit: wrote {out}: {c['v']} points, 12 faces, 0 lines\n")
        self.assertEqual((code, err), (0, want), "report of an OBJ box to STL")
        # Through assimp: the vertices of every face corner joined by position.
        model = os.path.join(MODELS, "glTF2/BoxTextured-glTF/BoxTextured.gltf")
        vertices = gltf_positions(model)
        out = os.path.join(work, "boxtextured.stl")
        code, err = run(model, out)
        want = (f"xyzkit: read {model}: {len(set(vertices))} points, 12 faces, 0 lines (1 mesh)\n"
                f"xyzkit: joined {len(vertices)} vertices at {len(set(vertices))} distinct "
                "positions into as many points\n"
                "xyzkit: dropped the normals of 1 mesh: STL is written without them\n"
                "xyzkit: dropped the texture coordinates of 1 mesh: STL is written without them\n"
                f"xyzkit: wrote {out}: {len(set(vertices))} points, 12 faces, 0 lines\n")
        self.assertEqual((code, err), (0, want), "report of a glTF through assimp")

    def test_report_counts(self):
        """The report counts what the file holds and names every file: a
        set of 5 points, 2 of which no face uses."""
        u = os.path.join(self.work, "u")
        write(u + ".xyz", "0 0 0\n1 0 0\n0 1 0\n5 5 5\n6 6 6\n")
        write(u + ".xyzf", "0 1 2\n")
        for ext, companions in [("obj", []), ("gltf", [".bin"]), ("glb", []), ("stl", []),
                                ("dae", [])]:
            with self.subTest(ext=ext):
                out = u + "." + ext
                code, err = run(u, out)
                m = re.search(r"^xyzkit: wrote (.*): (\d+) points?, 1 face, 0 lines$", err, re.M)
                self.assertEqual(code, 0, f"counts {ext}: {err!r}")
                self.assertTrue(m, f"counts {ext}: no line of what was written in {err!r}")
                named = " and ".join([out] + [u + c for c in companions])
                held = points_in(out)
                self.assertEqual((m.group(1), int(m.group(2))), (named, held),
                                 f"counts {ext}: said files and points, against the files "
                                 "and the points they hold")
                dropped = f"xyzkit: dropped {5 - held} points that no face or line uses: "
                if held < 5:
                    self.assertIn(dropped, err, f"counts {ext}: no word of the dropped points")

    def test_polyline_joining(self):
        work = self.work
        obj = os.path.join(work, "lines.obj")
        write(obj, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\n"
                   "l 1 2 3 4 1\nl 4 5\nl 2 5\n")
        out = os.path.join(work, "lines")
        err = self.expect_ok([obj, out], "OBJ polylines")
        got = [l.split() for l in open(out + ".xyzl")]
        # The loop ends at point 1 and l 4 5 starts at point 4, so it is a
        # polyline of its own, as is l 2 5.
        want = [["0", "1", "2", "3", "0"], ["3", "4"], ["1", "4"]]
        self.assertEqual(got, want, "OBJ polylines")
        self.assertNotIn("joined", err, "OBJ polylines: the file's own polylines reported as "
                                        "joined")
        # PLY holds edges of two points: consecutive ones that share their ends
        # become one polyline.
        ply = os.path.join(work, "edges.ply")
        write(ply, "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                   "property float z\nelement edge 6\nproperty int vertex1\nproperty int vertex2\n"
                   "end_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n5 5 5\n0 1\n1 2\n2 3\n3 0\n3 4\n1 4\n")
        err = self.expect_ok([ply, out + "_ply"], "PLY edges")
        got = [l.split() for l in open(out + "_ply.xyzl")]
        self.assertEqual(got, want, "PLY edges")
        joined = "xyzkit: joined 6 edges that share their ends into 3 polylines of 9 references\n"
        self.assertIn(joined, err, "PLY edges: the report")
        # Edges of which none continues another are the file's own lines:
        # nothing was joined, nothing is said.
        write(ply, "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                   "property float z\nelement edge 2\nproperty int vertex1\nproperty int vertex2\n"
                   "end_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 1\n2 3\n")
        err = self.expect_ok([ply, out + "_apart"], "PLY edges apart")
        self.assertNotIn("joined", err, "PLY edges apart: reported as joined")

    def test_polygons(self):
        work = self.work
        # An L-shaped hexagon (not convex) and a bent square (not planar).
        obj = os.path.join(work, "shapes.obj")
        write(obj, "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
                   "v 5 0 0\nv 6 0 0\nv 6 1 1\nv 5 1 0\n"
                   "v 8 0 0\nv 9 0 0\nv 9 1 0\nv 8 1 0\n"
                   "f 1 2 3 4 5 6\nf 7 8 9 10\nf 11 12 13 14\n")
        out = os.path.join(work, "shapes")
        err = self.expect_ok([obj, out], "polygons")
        warning = ("xyzkit: warning: 2 polygons are not convex or not planar, the first face 0"
                   " (from 0); kept as they are, though GL_POLYGON draws only convex ones"
                   " (--triangulate splits them)\n")
        self.assertIn(warning, err.splitlines(keepends=True), "polygons: report")
        self.assertEqual([len(l.split()) for l in open(out + ".xyzf")], [6, 4, 4],
                         "polygons: not kept as they were")
        err = self.expect_ok([obj, out + "_t", "--triangulate"], "triangulate")
        self.assertNotIn("warning", err, "triangulate")
        self.assertEqual([len(l.split()) for l in open(out + "_t.xyzf")], [3] * 8, "triangulate")
        # The L's four triangles turn as it does (counter-clockwise seen from
        # +z) and cover its area of 3, so none reaches outside it.
        points, faces, _ = read_set(out + "_t")
        areas = [((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2
                 for a, b, c in ([tuple(map(float, p[:2])) for p in f] for f in faces[:4])]
        self.assertTrue(min(areas) > 0 and sum(areas) == 3,
                        f"triangulate: the L's triangles have areas {areas}")


class Values(ConvertCase):
    """Coordinates, normals, joined points and transforms as they should come
    out."""

    def test_stl_normals(self):
        for opts in ([], ["--ascii"]):
            with self.subTest(opts=opts):
                out = os.path.join(self.work, f"cube{len(opts)}.stl")
                self.expect_ok([os.path.join(SAMPLES, "cube"), out, *opts], "cube to STL")
                facets = stl_facets(out)
                self.assertEqual(len(facets), 12, f"cube STL {opts}: facets")
                for k, (normal, corners) in enumerate(facets):
                    # The faces of samples/cube run counter-clockwise seen from
                    # outside: the right-hand normal is the axis the facet's
                    # corners share a coordinate of +-1 on, pointing away from
                    # the centre.
                    axes = [a for a in range(3) if len({round(c[a], 6) for c in corners}) == 1]
                    expected = [0.0, 0.0, 0.0]
                    if len(axes) == 1:
                        expected[axes[0]] = corners[0][axes[0]]
                    self.assertFalse(any(abs(a - b) > 1e-6 for a, b in zip(normal, expected)),
                                     f"cube STL {opts}: facet {k} normal {normal}, "
                                     f"expected {expected}")

    def test_zero_joining(self):
        work = self.work
        # Through assimp, points at the same position are joined across the
        # meshes, -0 with 0.
        gltf = os.path.join(work, "zeros.gltf")
        write(gltf, gltf_text([[0, 0, 0, 1, 0, 0, 0, 1, 0],
                               [-0.0, -0.0, -0.0, 1, -0.0, 0, 0, 0, 1]], [0, 1]))
        out = os.path.join(work, "zeros")
        self.expect_ok([gltf, out], "-0 and 0")
        points, faces, _ = read_set(out)
        self.assertEqual(sorted(points), sorted([("0", "0", "0"), ("1", "0", "0"), ("0", "1", "0"),
                                                 ("0", "0", "1")]), "-0 and 0: points")
        self.assertEqual([l.split() for l in open(out + ".xyzf")], [["0", "1", "2"],
                                                                    ["0", "1", "3"]],
                         "-0 and 0: faces not joined across meshes")
        # The library's readers keep the points as the file holds them, -0 too.
        obj = os.path.join(work, "zeros.obj")
        write(obj, "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                   "o b\nv -0 -0 -0\nv 1 -0 0\nv 0 0 1\nf 4 5 6\n")
        self.expect_ok([obj, out + "_obj"], "-0 and 0 in OBJ")
        points, faces, _ = read_set(out + "_obj")
        self.assertEqual(points, [("0", "0", "0"), ("1", "0", "0"), ("0", "1", "0"),
                                  ("-0", "-0", "-0"), ("1", "-0", "0"), ("0", "0", "1")],
                         "-0 and 0 in OBJ: points")
        self.assertEqual([l.split() for l in open(out + "_obj.xyzf")], [["0", "1", "2"],
                                                                        ["3", "4", "5"]],
                         "-0 and 0 in OBJ: faces not as the file holds them")

    def test_precision(self):
        work = self.work
        obj = os.path.join(work, "digits.obj")
        texts = [("0.1", "0.333333", "123.456"), ("-0.0725", "1e20", "654321"),
                 ("3.14159", "-2.71828", "1.41421")]
        write(obj, "".join(f"v {' '.join(t)}\n" for t in texts) + "f 1 2 3\n")
        out = os.path.join(work, "digits")
        self.expect_ok([obj, out], "six digits")
        want = [("0.1", "0.333333", "123.456"), ("-0.0725", "1e20", "654321"),
                ("3.14159", "-2.71828", "1.41421")]
        self.assertEqual(read_set(out)[0], want, "six digits")
        # Our format to our format keeps every double.
        write(out + ".xyz", "0.1000000000000001 2.718281828459045 -1e-300\n1 2 3\n4 5 7\n")
        again = os.path.join(work, "digits2")
        self.expect_ok([out + ".xyz", again], "doubles")
        self.assertEqual(read_set(again)[0][0],
                         ("0.1000000000000001", "2.718281828459045", "-1e-300"), "doubles")

    def test_number_text(self):
        work = self.work
        # Canonical fixed texts of up to 6 digits from 1e-5 up to below 1e15
        # come back as they were, through assimp's OBJ reader and our own set,
        # and again; others come back in that one form.
        rows = [("0.000123", "1200000", "0.003963"), ("2.5", "-7.25", "0.5"),
                ("0.00001", "999999", "123456000000000"), ("-0.0725", "3.14159", "654321")]
        obj = os.path.join(work, "texts.obj")
        write(obj, "".join(f"v {' '.join(r)}\n" for r in rows) + "f 1 2 3\nf 2 3 4\n")
        for source, out in ((obj, "texts1"), (os.path.join(work, "texts1.xyz"), "texts2")):
            self.expect_ok([source, os.path.join(work, out)], f"number texts from {source}")
            self.assertEqual(read_set(os.path.join(work, out))[0], rows,
                             f"number texts from {source}")
        write(os.path.join(work, "forms.xyz"), "1.50 .5 +3\n1.2e6 1e-3 0012\n")
        self.expect_ok([os.path.join(work, "forms.xyz"), os.path.join(work, "forms2")],
                       "number forms")
        self.assertEqual(read_set(os.path.join(work, "forms2"))[0],
                         [("1.5", "0.5", "3"), ("1200000", "0.001", "12")], "number forms")

        # Float sources of up to 6 and of 7 to 9 digits, inside the fixed range
        # and beyond, in a binary STL (read as the floats it holds): converted
        # twice, the text stays the same, and it reads as the float.
        rng = random.Random(17)
        for label, sizes in (("6 digits", range(1, 7)), ("9 digits", range(7, 10))):
            sources = []
            for _ in range(9 * 67):  # 67 triangles
                digits, q = random_decimal(rng, rng.choice(sizes), rng.randint(-12, 24))
                sign = rng.choice(["", "-"])
                sources.append((sign + fixed_text(digits, q), sign + digits + "e" + str(q)))
            with self.subTest(label=label):
                coordinates = [struct.unpack("<f", struct.pack("<f", float(e)))[0]
                               for _, e in sources]
                stl = os.path.join(work, "floats.stl")
                write_binary_stl(stl, coordinates)
                first, second = os.path.join(work, "floats1"), os.path.join(work, "floats2")
                self.expect_ok([stl, first], f"float source, {label}")
                self.expect_ok([first, second], f"float source, {label}, again")
                once, twice = point_texts(first), point_texts(second)
                self.assertEqual(once, twice, f"float source, {label}: the text moved: "
                                 f"{[(a, b) for a, b in zip(once, twice) if a != b][:5]}")
                by_float = {as_float(e): fixed for fixed, e in sources}
                self.assertEqual(sorted(map(as_float, once)),
                                 sorted(as_float(e) for _, e in sources),
                                 f"float source, {label}: the floats changed: "
                                 f"{len(once)} coordinates")
                if label == "6 digits":
                    kept = [(t, by_float.get(as_float(t))) for t in once
                            if 1e-5 <= abs(float(t)) < 1e15 and t != by_float.get(as_float(t))]
                    self.assertEqual(kept, [], f"float source, {label}: source texts not kept")

    def test_transforms(self):
        # Two instances of one triangle, the second moved by its node.
        gltf = os.path.join(self.work, "moved.gltf")
        write(gltf, gltf_text([[0, 0, 0, 1, 0, 0, 0, 1, 0]], [0, (0, [10, 0, 0])]))
        out = os.path.join(self.work, "moved")
        self.expect_ok([gltf, out], "node transforms")
        points = read_set(out)[0]
        want = [("0", "0", "0"), ("1", "0", "0"), ("0", "1", "0"),
                ("10", "0", "0"), ("11", "0", "0"), ("10", "1", "0")]
        self.assertEqual(sorted(points), sorted(want), "node transforms")

    def test_large_set(self):
        """A set of many thousand points and faces, written in many pieces,
        comes out whole and in order; a bad point near its end is refused
        with its number in the whole file.  Read by the library (OBJ) and by
        assimp (RAW), whose points and faces are written while it reads."""
        work = self.work
        n = 200
        corners = []
        for i in range(n - 1):
            for j in range(n - 1):
                a = i * n + j
                corners += [(a, a + 1, a + n + 1), (a, a + n + 1, a + n)]
        position = [(i % n, i // n, (i * 7) % 13) for i in range(n * n)]
        obj = os.path.join(work, "grid.obj")
        write(obj, "".join("v %d %d %d\n" % p for p in position)
              + "".join("f %d %d %d\n" % tuple(c + 1 for c in f) for f in corners))
        # RAW holds each triangle's corners, so assimp's points come in the
        # order the faces first name them.
        raw = os.path.join(work, "grid.raw")
        write(raw, "".join(" ".join("%d %d %d" % position[c] for c in f) + "\n" for f in corners))
        first_named = {}
        for f in corners:
            for c in f:
                first_named.setdefault(c, len(first_named))
        for source, number in ((obj, {c: c for c in range(n * n)}), (raw, first_named)):
            what = "large set from " + source.rsplit(".", 1)[1]
            with self.subTest(what):
                in_order = sorted(number, key=number.get)
                want_xyz = "".join("%d %d %d\n" % position[c] for c in in_order)
                want_xyzf = "".join("%d %d %d\n" % tuple(number[c] for c in f) for f in corners)
                out = os.path.join(work, "grid")
                self.expect_ok([source, out], what)
                self.assertTrue(open(out + ".xyz").read() == want_xyz
                                and open(out + ".xyzf").read() == want_xyzf,
                                f"{what}: the text is not the set's, in its order")
                # Written by way of the whole set (OFF), the faces must still be
                # the same faces.
                self.expect_ok([source, out + ".off"], what + " as OFF")
                off = open(out + ".off").read().split("\n")
                want_off = ["%d %d %d %d" % (3, *(number[c] for c in f)) for f in corners]
                self.assertEqual(off[1], "%d %d 0" % (n * n, len(corners)),
                                 f"{what} as OFF: the counts")
                self.assertTrue(off[2 + n * n:-1] == want_off,
                                f"{what} as OFF: the faces are not the set's")
        # A refusal of the points must also drop the faces written by then
        # (from RAW, the faces file is written while the points file is).
        with open(obj, "a") as f:
            f.write("v nan 0 0\nf 1 2 %d\n" % (n * n + 1))
        with open(raw, "a") as f:
            f.write("1e39 0 0 1 0 0 0 1 0\n")  # beyond the largest float
        for source, reason in ((obj, "NaN"), (raw, "infinite")):
            with self.subTest(f"large set with a {reason} point"):
                out = os.path.join(work, "grid_bad")
                kept = {out + ".xyz": "old points\n", out + ".xyzf": "old faces\n"}
                for path, text in kept.items():
                    write(path, text)
                code, err = run(source, out)
                want = (f"xyzkit: cannot convert {out}.xyz: Point {n * n} has a coordinate "
                        f"that is {reason}.\n")
                self.assertEqual(code, 1, f"large set with a {reason} point: {err!r}")
                self.assertTrue(err.endswith(want),
                                f"large set with a {reason} point: {err!r} does not end with "
                                f"{want!r}")
                for path, text in kept.items():
                    self.assertEqual(open(path).read(), text,
                                     f"large set with a {reason} point: {path} changed")
                left = sorted(name for name in os.listdir(work) if name.startswith("grid_bad"))
                self.assertEqual(left, ["grid_bad.xyz", "grid_bad.xyzf"],
                                 f"large set with a {reason} point: left")


class Refusals(ConvertCase):
    """Files and options refused with their reason, the old files kept."""

    def test_refusals(self):
        work = self.work
        empty = os.path.join(work, "empty.obj")
        write(empty, "")
        nothing = os.path.join(work, "nothing.obj")
        write(nothing, "# nothing but a comment, long enough to be read\n" * 3)
        noface = os.path.join(work, "nopoints")
        write(noface + ".xyz", "# no points\n")
        badref = os.path.join(work, "badref")
        write(badref + ".xyz", "0 0 0\n1 0 0\n1 1 0\n")
        write(badref + ".xyzf", "0 1 7\n")
        big = os.path.join(MODELS, "OFF/Cube.off")
        out = os.path.join(work, "refused.ply")
        cases = [
            ([os.path.join(work, "absent.obj"), out],
             f"xyzkit: cannot convert {work}/absent.obj: No such file or directory"),
            ([os.path.join(work, "absent"), out],
             f'xyzkit: cannot convert {work}/absent.xyz: Cannot open the input file '
             f'"{work}/absent.xyz".'),
            ([os.path.join(work, "a.unknownformat"), out],
             f"xyzkit: cannot convert {work}/a.unknownformat: unknown format"),
            ([big, os.path.join(work, "a.unknownformat")],
             f"xyzkit: cannot convert {work}/a.unknownformat: unknown format"),
            ([work + "/", out],
             f'xyzkit: cannot convert {work}/.xyz: Cannot open the input file "{work}/.xyz".'),
            ([empty, out], f"xyzkit: cannot convert {empty}: the file holds no points"),
            ([nothing, out], f"xyzkit: cannot convert {nothing}: the file holds no points"),
            ([noface, out],
             f"xyzkit: cannot convert {noface}.xyz: The point file holds no points."),
            ([badref, out],
             f"xyzkit: cannot convert {badref}.xyzf: Face 0 refers to point 7, outside 0 to 2."),
            ([big, out, "--max-count", "7"], f"xyzkit: cannot convert {big}: more points than 7"),
            ([big, out, "--max-count", "20"],
             f"xyzkit: cannot convert {big}: more references than 20"),
            # decimal, not octal
            ([big, out, "--max-count", "010"],
             f"xyzkit: cannot convert {big}: more references than 10"),
            ([os.path.join(MODELS, "OBJ/testline.obj"), os.path.join(work, "l.stl")],
             f"xyzkit: cannot convert {work}/l.stl: STL holds triangles only, and there are "
             "no faces"),
            ([os.path.join(MODELS, "PLY/issue623.ply"), out],
             f"xyzkit: cannot convert {MODELS}/PLY/issue623.ply: line 13: vertex 0 ends before "
             "its property vertex_indices"),
            ([os.path.join(MODELS, "invalid/OutOfMemory.off"), out, "--memory-limit", "512"],
             f"xyzkit: cannot convert {MODELS}/invalid/OutOfMemory.off: line 17: the file ends "
             "after 14 of 353,535,235,358 points"),
        ]
        # Files whose counts say they hold no points, well formed, in every
        # format the library reads, and in one assimp reads.
        for name, text in [
                ("zero.off", "OFF\n0 0 0\n"),
                ("zero.ply", "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\n"
                             "property float y\nproperty float z\nend_header\n"),
                ("zero.stl", "solid none\nendsolid none\n"),
                ("zero.obj", "# texture coordinates alone\nvt 0 0\nvt 1 0\n")]:
            write(os.path.join(work, name), text)
            cases.append(([os.path.join(work, name), out],
                          f"xyzkit: cannot convert {work}/{name}: the file holds no points"))
        gltf = os.path.join(work, "zero.gltf")
        write(gltf, '{"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[]}],"nodes":[]}')
        cases.append(([gltf, out], f"xyzkit: cannot convert {gltf}: the scene holds no points"))
        # A number OBJ cannot hold ("3.1+e2", which assimp read as 3.1), named
        # by its line and its point, counted from 1 as OBJ counts them.
        model = os.path.join(MODELS, "OBJ/number_formats.obj")
        lines = open(model).read().split("\n")
        bad = next(k for k, l in enumerate(lines) if "3.1+e2" in l)
        point = sum(1 for l in lines[:bad + 1] if l.startswith("v "))
        cases.append(([model, out], f"xyzkit: cannot convert {model}: line {bad + 1}: "
                                    f'point {point}: "3.1+e2" is not a number'))
        # 500,000 triangles of assimp's RAW format take it past 64 MiB.
        heavy = os.path.join(work, "heavy.raw")
        write(heavy, "0.1 0.2 0.3 1.1 1.2 1.3 2.1 2.2 2.3\n" * 500000)
        cases.append(([heavy, out, "--memory-limit", "64"],
                      f"xyzkit: cannot convert {heavy}: the import needs more memory than the "
                      "limit of 64 MiB"))
        # A header cut short, which once made the import hang, is refused by
        # the library's reader at once.
        hang = os.path.join(work, "hang.ply")
        write(hang, open(os.path.join(MODELS, "PLY/cube.ply"), "rb").read()[:32], "wb")
        cases.append(([hang, out, "--time-limit", "1"],
                      f"xyzkit: cannot convert {hang}: line 3: the header has no end_header line"))
        # An SMD file whose nodes section never ends keeps assimp's importer
        # busy for ever: the time limit ends it.
        endless = os.path.join(work, "endless.smd")
        write(endless, "version 1\nnodes\n")
        cases.append(([endless, out, "--time-limit", "1"],
                      f"xyzkit: cannot convert {endless}: the import took longer than the "
                      "limit of 1 s"))
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_refused(args, message, out)

    def test_truncated(self):
        """A file cut short is refused, not read as the faces it still holds:
        the library's readers hold the file to its header's counts and name
        the line where it ends (counted here from the text)."""
        work = self.work
        off = open(os.path.join(MODELS, "OFF/Wuson.off"), "rb").read()
        lines = off.split(b"\n")
        points, faces = map(int, lines[1].split()[:2])
        kept_faces = faces // 2
        half = b"\n".join(lines[:2 + points + kept_faces]) + b"\n"
        # cut inside a line of the faces: the words left of it are all read
        cut_face = off[len(half):len(half) + 5].split()
        ply = open(os.path.join(MODELS, "PLY/Wuson.ply"), "rb").read()
        ply_lines = ply[:60000].split(b"\n")
        header = ply_lines.index(b"end_header") + 1
        properties = [l.split()[-1].decode() for l in ply_lines[:header]
                      if l.startswith(b"property ")]
        cases = [
            ("half.off", half,
             f"line {3 + points + kept_faces}: the file ends after {kept_faces:,} of {faces:,} "
             "faces"),
            ("mid_line.off", off[:len(half) + 5],
             f"line {3 + points + kept_faces}: face {kept_faces} ends after {len(cut_face) - 1} "
             f"of its {int(cut_face[0])} corners"),
            # cut among the points, at 60,000 bytes
            ("cut.ply", ply[:60000],
             f"line {len(ply_lines)}: vertex {len(ply_lines) - header - 1} ends before its "
             f"property {properties[len(ply_lines[-1].split())]}"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                src = os.path.join(work, name)
                write(src, data, "wb")
                out = os.path.join(work, "cut_out")
                code, err = run(src, out)
                last = err.rstrip("\n").split("\n")[-1]
                want = f"xyzkit: cannot convert {src}: {reason}"
                self.assertEqual((code, last), (1, want), f"truncated {name}")
                left = sorted(n for n in os.listdir(work) if n.startswith("cut_out"))
                self.assertEqual(left, [], f"truncated {name}: left")

    def test_existing_output_kept(self):
        """A refused conversion leaves the files it would have replaced."""
        work = self.work
        targets = ["kept.ply", "kept.obj", "kept.stl", "kept.off", "kept", "kept.gltf"]
        before = {}
        for t in targets:
            for suffix in ["", ".xyz", ".xyzf", ".mtl", ".bin"]:
                path = os.path.join(work, t + suffix)
                write(path, "old " + t + suffix + "\n")
                before[path] = "old " + t + suffix + "\n"
        bad = os.path.join(MODELS, "invalid/malformed.obj")
        for t in targets:
            with self.subTest(t):
                code, _ = run(bad, os.path.join(work, t))
                self.assertEqual(code, 1, f"existing {t}: status")
        for path, text in before.items():
            with self.subTest(path):
                self.assertEqual(open(path).read(), text, f"existing {path}: changed")
        left = sorted(n for n in os.listdir(work) if n.startswith(".xyzkit") or ".xyz." in n)
        self.assertEqual(left, [], "existing: temporaries left")

    def test_set_kept_after_late_refusal(self):
        """A refusal that comes once the points file is already being written
        (here the triangles need more references than allowed) keeps the old
        set and leaves no temporary."""
        work = self.work
        cube = os.path.join(MODELS, "OFF/Cube.off")
        out = os.path.join(work, "late")
        for suffix in [".xyz", ".xyzf"]:
            write(out + suffix, "old" + suffix + "\n")
        code, err = run(cube, out, "--triangulate", "--max-count", "30")
        want = (f"xyzkit: cannot convert {out}: more references than 30"
                " once the polygons are split into triangles\n")
        self.assertEqual(code, 1, f"late refusal: {err!r}")
        self.assertTrue(err.endswith(want), f"late refusal: {err!r} does not end with {want!r}")
        for suffix in [".xyz", ".xyzf"]:
            self.assertEqual(open(out + suffix).read(), "old" + suffix + "\n",
                             f"late refusal: {out + suffix} changed")
        left = sorted(n for n in os.listdir(work) if n.startswith("late."))
        self.assertEqual(left, ["late.xyz", "late.xyzf"], "late refusal: left")
        code, err = run(cube, out, "--triangulate", "--max-count", "36")
        self.assertEqual(code, 0, f"late refusal: the allowed conversion: {err!r}")
        self.assertEqual(len(read_set(out)[1]), 12, "late refusal: the allowed conversion's faces")


class Files(ConvertCase):
    """Outputs never lost: the names inside, full disks, links, modes, sticky
    folders and stale companions."""

    def test_names_inside(self):
        """Files naming each other name the final names; an OBJ is written
        alone, with no material file to name."""
        work = self.work
        for ext, other in [("gltf", "bin")]:
            out = os.path.join(work, "named." + ext)
            self.expect_ok([os.path.join(SAMPLES, "cube"), out], "named " + ext)
            text = open(out).read()
            self.assertIn(f"named.{other}", text, f"named {ext}: does not name named.{other}")
            self.assertNotIn(".xyzkit-", text, f"named {ext}: names a private file")
            self.assertTrue(os.path.exists(os.path.join(work, "named." + other)),
                            f"named {ext}: no named.{other}")
        out = os.path.join(work, "named.obj")
        self.expect_ok([os.path.join(SAMPLES, "cube"), out], "named obj")
        self.assertNotIn("mtllib", open(out).read(), "named obj: names a material file")
        self.assertEqual(names_in(work), ["named.bin", "named.gltf", "named.obj"],
                         "named obj: a file beside it")
        self.assertFalse(any(n.startswith(".xyzkit") for n in os.listdir(work)),
                         "named: private folder left")

    def test_full_disk(self):
        """On a full disk every output is refused and every old file kept,
        companions included, with no temporary left."""
        wuson = os.path.join(MODELS, "OBJ/WusonOBJ.obj")
        box = os.path.join(MODELS, "OBJ/box.obj")
        try:
            with small_tmpfs(os.path.join(self.work, "disk"), "200k") as disk:
                outputs = ["good.obj", "good.gltf", "good.glb", "good.ply", "good.stl", "good"]
                for out in outputs:
                    self.expect_ok([box, os.path.join(disk, out)], "full disk: the good " + out)
                before = snapshot(disk)
                fill_up(disk)
                for out in outputs:
                    with self.subTest(out):
                        code, err = run(wuson, os.path.join(disk, out))
                        last = err.rstrip("\n").split("\n")[-1]
                        self.assertEqual(code, 1, f"full disk {out}: {last!r}")
                        self.assertTrue(last.startswith("xyzkit: cannot convert ")
                                        and "No space left on device" in last,
                                        f"full disk {out}: {last!r}")
                        after = snapshot(disk)
                        del after["fill"]
                        self.assertTrue(after == before, f"full disk {out}: the folder changed: "
                                        f"{sorted(after)} (was {sorted(before)})")
        except RuntimeError as e:
            self.fail(f"full disk: {e}")

    def test_links_and_modes(self):
        """Through assimp as through our own writers, a link at OUT is followed
        (its companions going beside the file it points to, which they name)
        and a file's mode is kept."""
        work = self.work
        cube = os.path.join(SAMPLES, "cube")
        os.mkdir(os.path.join(work, "real"))
        for ext, other in [("obj", None), ("gltf", "bin"), ("glb", None), ("ply", None),
                           ("stl", None)]:
            with self.subTest(ext):
                real = os.path.join(work, "real", "real." + ext)
                link = os.path.join(work, "link." + ext)
                self.expect_ok([cube, real], "link: the first " + ext)
                os.symlink("real/real." + ext, link)
                self.expect_ok([cube, link], "link: through the link " + ext)
                self.assertTrue(os.path.islink(link),
                                f"link {ext}: the link was replaced by a file")
                if other:
                    text = open(real, "rb").read()
                    self.assertTrue(f"real.{other}".encode() in text and os.path.exists(
                        os.path.join(work, "real", "real." + other)),
                        f"link {ext}: real.{ext} does not name real.{other} beside it")
                private = os.path.join(work, "p." + ext)
                self.expect_ok([cube, private], "mode: the first " + ext)
                os.chmod(private, 0o600)
                if other:
                    os.chmod(os.path.join(work, "p." + other), 0o640)
                self.expect_ok([cube, private], "mode: again " + ext)
                modes = [stat.S_IMODE(os.stat(private).st_mode)]
                if other:
                    modes.append(stat.S_IMODE(os.stat(os.path.join(work, "p." + other)).st_mode))
                want = [0o600, 0o640][:len(modes)]
                self.assertEqual(list(map(oct, modes)), list(map(oct, want)), f"mode {ext}")
        extra = [n for n in names_in(work) + names_in(os.path.join(work, "real"))
                 if n.count(".") > 1]
        self.assertEqual(extra, [], "links and modes: left")

    def test_sticky_refusals(self):
        """In a sticky folder holding another user's file, a refusal at any
        step of a set's replacement leaves every old file as it was."""
        work = self.work
        self.assertEqual(os.geteuid(), 0,
                         "sticky folder: needs root to give a file to another user")
        nobody = pwd.getpwnam("nobody")
        os.chmod(work, 0o755)
        cube, knot = os.path.join(SAMPLES, "cube"), os.path.join(SAMPLES, "knot")
        # (input, the file root keeps, its mode, the step refused)
        rows = [
            (cube, "s.xyzf", 0o644, "Cannot replace"),
            # a hard link to it could be made, not removed
            (cube, "s.xyzf", 0o666, "Cannot replace"),
            (knot, "s.xyzf", 0o644, "Cannot remove"),  # lines: the old faces are stale
        ]
        for k, (source, root_file, mode, step) in enumerate(rows):
            with self.subTest(f"sticky row {k}"):
                folder = os.path.join(work, "sticky%d" % k)
                os.mkdir(folder)
                os.chmod(folder, 0o1777)
                write(os.path.join(folder, "s.xyz"), "0 0 0\n1 0 0\n0 1 0\n")
                os.chown(os.path.join(folder, "s.xyz"), nobody.pw_uid, nobody.pw_gid)
                write(os.path.join(folder, root_file), "0 1 2\n")
                os.chmod(os.path.join(folder, root_file), mode)
                before = snapshot(folder)
                p = subprocess.run([XYZKIT, "convert", source, os.path.join(folder, "s")],
                                   capture_output=True, text=True, timeout=60, **as_user(nobody))
                last = p.stderr.rstrip("\n").split("\n")[-1]
                want = (f"xyzkit: cannot convert {folder}/{root_file}: {step} "
                        f"{folder}/{root_file}: Operation not permitted.")
                self.assertEqual((p.returncode, last), (1, want), f"sticky row {k}")
                self.assertTrue(snapshot(folder) == before,
                                f"sticky row {k}: {sorted(snapshot(folder))} differ from the "
                                "old set")
        # Without the sticky bit the same set is replaced, though no hard link
        # to root's file may be made (protected_hardlinks): the names swap.
        folder = os.path.join(work, "open")
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        write(os.path.join(folder, "s.xyz"), "0 0 0\n1 0 0\n0 1 0\n")
        write(os.path.join(folder, "s.xyzf"), "0 1 2\n")
        self.expect_ok([cube, os.path.join(work, "reference")], "open folder: the reference")
        p = subprocess.run([XYZKIT, "convert", cube, os.path.join(folder, "s")],
                           capture_output=True, text=True, timeout=60, **as_user(nobody))
        written = [open(os.path.join(d, n + suffix)).read()
                   for d, n in [(folder, "s"), (work, "reference")] for suffix in (".xyz", ".xyzf")]
        self.assertEqual((p.returncode, names_in(folder)), (0, ["s.xyz", "s.xyzf"]),
                         f"open folder: {p.stderr!r}")
        self.assertEqual(written[:2], written[2:], "open folder: the set is not the reference")

    def test_stale_companions(self):
        """A prefix names the whole set: an old faces or lines file the new set
        has none for goes, and the report says so."""
        work = self.work
        wuson = os.path.join(MODELS, "OBJ/WusonOBJ.obj")
        line = os.path.join(MODELS, "OBJ/testline.obj")
        w = os.path.join(work, "w")
        for source, gone, kind, kept in [(wuson, None, None, ".xyzf"),
                                         (line, ".xyzf", "faces", ".xyzl"),
                                         (wuson, ".xyzl", "lines", ".xyzf"),
                                         (os.path.join(SAMPLES, "knot"), ".xyzf", "faces",
                                          ".xyzl")]:
            with self.subTest(source=source, gone=gone):
                code, err = run(source, w)
                said = [l for l in err.split("\n") if l.startswith("xyzkit: removed")]
                want = [f"xyzkit: removed {w}{gone} (the new set has no {kind})"] if gone else []
                self.assertEqual((code, said), (0, want), f"stale {source}")
                self.assertEqual(names_in(work), sorted(["w.xyz", "w" + kept]),
                                 f"stale {source}: left")
        # Our set to a prefix that names it (by a link) is the same file twice.
        same = os.path.join(work, "same")
        write(same + ".xyz", "old\n")
        os.symlink("same.xyz", same + ".xyzf")
        before = snapshot(work)
        code, err = run(os.path.join(MODELS, "OBJ/box.obj"), same)
        want = f"xyzkit: cannot convert {same}.xyzf: {same}.xyz and {same}.xyzf are one file\n"
        self.assertEqual((code, err), (1, want), "one file twice")
        self.assertTrue(snapshot(work) == before, "one file twice: the folder changed")


SEEDS = ["PLY/cube.ply", "PLY/cube_binary.ply", "OBJ/box.obj", "OBJ/testmixed.obj",
         "OFF/Cube.off", "STL/triangle.stl", "STL/Spider_binary.stl",
         "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "3DS/fels.3ds", "Collada/duck.dae",
         "X/test.x", "MD2/faerie.md2"]
MUTANTS_PER_SEED = 25


def mutants(rng, data):
    """Truncated and byte-flipped copies of data."""
    out = []
    for k in range(MUTANTS_PER_SEED):
        if k % 2 == 0:
            out.append(data[:rng.randrange(0, len(data))])
        else:
            m = bytearray(data)
            for _ in range(rng.randrange(1, 9)):
                m[rng.randrange(len(m))] = rng.randrange(256)
            out.append(bytes(m))
    return out


def hostile_one(work, name, data):
    folder = os.path.join(work, name.replace(".", "_"))
    os.mkdir(folder)
    src = os.path.join(folder, name)
    with open(src, "wb") as f:
        f.write(data)
    out = os.path.join(folder, "out.ply")
    try:
        code, err = run(src, out, "--time-limit", "3", "--memory-limit", "1024", timeout=60)
    except subprocess.TimeoutExpired:
        return f"{name}: xyzkit did not end"
    made = sorted(set(os.listdir(folder)) - {name})
    if code < 0:
        return f"{name}: killed by signal {-code}"
    if code == 1:
        if not err.rstrip("\n").split("\n")[-1].startswith(f"xyzkit: cannot convert {src}: "):
            return f"{name}: status 1 with {err!r}"
        if made:
            return f"{name}: refused but left {made}"
    elif code == 0:
        if made != ["out.ply"]:
            return f"{name}: converted but left {made}"
    else:
        return f"{name}: status {code}: {err!r}"
    shutil.rmtree(folder)
    return None


def hostile_runs(case, jobs):
    """Every (name, data) of jobs through convert, as many at once as there
    are processors: each ends refused or converted, with nothing left."""
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            problems = [p for p in pool.map(lambda j: hostile_one(work, *j), jobs) if p]
    case.assertEqual(problems, [], f"{len(problems)} of {len(jobs)} hostile files")


class Mutants(unittest.TestCase):
    """Truncated and byte-flipped copies of real models, and the invalid
    models, are refused or converted, never anything else."""

    @classmethod
    def setUpClass(cls):
        # The mutants of every seed in turn, from one generator, so each
        # seed's copies stay the same whichever test runs.
        rng = random.Random(20240611)
        cls.jobs, cls.missing = {}, []
        for model in SEEDS:
            path = os.path.join(MODELS, model)
            if not os.path.exists(path):
                cls.missing.append(model)
                continue
            data = open(path, "rb").read()
            base, ext = os.path.splitext(os.path.basename(model))
            cls.jobs[model] = [(f"{base}_{k}{ext}", m) for k, m in enumerate(mutants(rng, data))]

    def mutants_of(self, model):
        self.assertNotIn(model, self.missing, f"mutants: seed {model} missing")
        hostile_runs(self, self.jobs[model])

    def test_invalid_models(self):
        invalid = os.path.join(MODELS, "invalid")
        hostile_runs(self, [(name, open(os.path.join(invalid, name), "rb").read())
                            for name in sorted(os.listdir(invalid))])


def mutants_test(model):
    def test(self):
        self.mutants_of(model)
    test.__doc__ = f"The mutants of {model}."
    return test


for _model in SEEDS:
    _name = "test_" + re.sub(r"\W", "_", os.path.basename(_model))
    assert not hasattr(Mutants, _name), _name
    setattr(Mutants, _name, mutants_test(_model))


def big_ply(path, side):
    """A binary PLY grid of side * side points and twice as many triangles."""
    import array
    xyz = array.array("f")
    for i in range(side):
        for j in range(side):
            xyz.extend((i, j, (i * 7 + j * 3) % 11))
    faces = bytearray()
    row = struct.Struct("<Biii")
    for i in range(side - 1):
        for j in range(side - 1):
            a = i * side + j
            faces += row.pack(3, a, a + 1, a + side + 1) + row.pack(3, a, a + side + 1, a + side)
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
              "property float x\nproperty float y\nproperty float z\n"
              "element face %d\nproperty list uchar int vertex_indices\nend_header\n"
              % (side * side, 2 * (side - 1) ** 2)).encode()
    with open(path, "wb") as f:
        f.write(header + xyz.tobytes() + bytes(faces))


def interrupted(args, cwd, env, ready, number):
    """Runs xyzkit ARGS on a pseudo-terminal and sends signal number (SIGINT
    as a Ctrl-C typed on it) once ready() holds.  Returns the wait status,
    or None when ready() never held while it ran."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT would dump one
            os.execve(XYZKIT, [XYZKIT, *args], env)
        finally:
            os._exit(127)
    seen = False
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if ready():
            seen = True
            break
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.001)
    if seen:
        if number == signal.SIGINT:
            os.write(master, b"\x03")
        else:
            os.kill(pid, number)
    # Read what it says, so that it never blocks on a full terminal.
    while True:
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    if seen or not done:
        _, status = os.waitpid(pid, 0)
    os.close(master)
    return status if seen else None


class Signals(unittest.TestCase):
    """SIGINT (Ctrl-C on a real terminal), SIGTERM, SIGHUP and SIGQUIT, sent
    the moment a partial output appears (or view's private folder), leave
    no temporary, and end xyzkit by that very signal."""

    @classmethod
    def setUpClass(cls):
        cls.models = tempfile.TemporaryDirectory()
        big_ply(os.path.join(cls.models.name, "big.ply"), 700)

    @classmethod
    def tearDownClass(cls):
        cls.models.cleanup()

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.work = folder.name
        os.link(os.path.join(self.models.name, "big.ply"), os.path.join(self.work, "big.ply"))
        self.tmp = os.path.join(self.work, "tmp")
        os.mkdir(self.tmp)

    def each_signal(self, what, args, ready):
        work, tmp = self.work, self.tmp
        env = dict(os.environ, TMPDIR=tmp, DISPLAY=os.environ.get("DISPLAY") or ":99")
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            name = f"{what}, {signal.Signals(number).name}"
            with self.subTest(name):
                status = interrupted(args, work, env, ready, number)
                left = (names_in(work), os.listdir(tmp))
                self.assertIsNotNone(status, f"signal {name}: no partial output seen before "
                                             "the end")
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == number,
                                f"signal {name}: wait status {status:#x}, not ended by the "
                                "signal")
                self.assertEqual(left, (["big.ply", "tmp"], []), f"signal {name}: left")
            for n in os.listdir(work):
                if n not in ("big.ply", "tmp"):
                    os.remove(os.path.join(work, n))
            shutil.rmtree(tmp)
            os.mkdir(tmp)

    def view_folder(self, partial):
        tmp = self.tmp

        def ready():
            for d in os.listdir(tmp):
                inside = os.listdir(os.path.join(tmp, d)) if os.path.isdir(
                    os.path.join(tmp, d)) else []
                if not partial or any(re.fullmatch(r"big\.xyzf?\.\w{6}", n) for n in inside):
                    return True
            return False
        return ready

    def test_convert(self):
        work = self.work

        def partial_in():
            return any(re.fullmatch(r"bm\.xyzf?\.[A-Za-z0-9]{6}", n) for n in os.listdir(work))
        self.each_signal("convert", ["convert", "big.ply", "bm"], partial_in)

    def test_view_its_folder_made(self):
        self.each_signal("view, its folder made", ["view", "big.ply"], self.view_folder(False))

    def test_view_a_partial_file(self):
        self.each_signal("view, a partial file", ["view", "big.ply"], self.view_folder(True))


if __name__ == "__main__":
    unittest.main(verbosity=2)
