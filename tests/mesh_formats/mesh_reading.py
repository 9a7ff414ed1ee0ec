"""What the mesh formats' tests share: independent readings of OBJ, STL,
PLY and OFF files (Python's float() of each coordinate's text, struct for
binary values), and the library's reading of the same files, printed by
mesh_dump (tests/tools; OBJ and STL) or written by xyzkit convert (OFF and
PLY).

MESH_DUMP names mesh_dump, XYZKIT the built xyzkit; MODELS is the folder
of Debian's assimp-testmodels."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
XYZKIT = os.environ.get("XYZKIT", "")
MODELS = os.environ.get("MODELS", "/usr/share/assimp/models")

# ---- the independent readers ----


def obj_reading(data):
    """points, colours (or None), faces and polylines of an OBJ file."""
    text = re.sub(r"\\\r?\n", " ", data.decode("latin-1"))
    points, colours, faces, lines = [], [], [], []
    coloured = 0
    open_line = False

    def ref(token):
        r = int(token.split("/")[0])
        return r - 1 if r > 0 else len(points) + r

    for raw in text.split("\n"):
        words = raw.split("#")[0].split()
        if not words:
            continue
        key, rest = words[0], words[1:]
        if key == "v":
            numbers = [float(w) for w in rest]
            points.append(tuple(numbers[:3]))
            colours.append(tuple(numbers[3:6]) if len(numbers) == 6 else None)
            coloured += len(numbers) == 6
        elif key == "f":
            faces.append([ref(w) for w in rest])
            open_line = False
        elif key == "l":
            refs = [ref(w) for w in rest]
            if open_line and lines[-1][-1] == refs[0]:
                lines[-1].extend(refs[1:])
            else:
                lines.append(refs)
            open_line = True
        elif key in ("p", "o", "g"):
            open_line = False
    kept = colours if coloured == len(points) and points else None
    return {"points": points, "colours": kept, "faces": faces, "lines": lines}


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def joined(corners):
    """STL corners joined by their float bits, -0 as 0, in the order met."""
    index, points, faces = {}, [], []
    for k in range(0, len(corners), 3):
        face = []
        for c in corners[k:k + 3]:
            key = struct.pack("<3f", *[v + 0.0 for v in c])
            if key not in index:
                index[key] = len(points)
                points.append(tuple(v + 0.0 for v in c))
            face.append(index[key])
        faces.append(face)
    return {"points": points, "colours": None, "faces": faces, "lines": []}


def stl_reading(data):
    if len(data) >= 84:
        (n,) = struct.unpack_from("<I", data, 80)
        if len(data) == 84 + 50 * n:
            corners = []
            for t in range(n):
                values = struct.unpack_from("<12f", data, 84 + 50 * t)
                corners += [values[3:6], values[6:9], values[9:12]]
            return joined(corners)
    words = data.decode("ascii").split()
    corners = [tuple(float32(float(w)) for w in words[i + 1:i + 4])
               for i, w in enumerate(words) if w.lower() == "vertex"]
    return joined(corners)


PLY_TYPES = {"char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
             "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
             "float": "f", "float32": "f", "double": "d", "float64": "d"}


def read_ply(data):
    """{element: [records]}, a record a dict of property values, and the
    type of x; read without the library."""
    end = data.index(b"end_header") + len(b"end_header")
    end = data.index(b"\n", end) + 1
    elements, fmt = [], None
    for line in data[:end].decode("ascii", "replace").splitlines():
        w = line.split()
        if w[:1] == ["format"]:
            fmt = w[1]
        elif w[:1] == ["element"]:
            elements.append((w[1], int(w[2]), []))
        elif w[:1] == ["property"]:
            elements[-1][2].append(w[1:])
    out, xtype = {}, None
    if fmt == "ascii":
        words = iter(data[end:].split())

        def take(t):
            if t == "f":
                return float32(float(next(words)))
            return (float if t == "d" else int)(next(words))
    else:
        order = "<" if fmt == "binary_little_endian" else ">"
        at = [end]

        def take(t):
            (v,) = struct.unpack_from(order + t, data, at[0])
            at[0] += struct.calcsize(t)
            return v
    for name, count, props in elements:
        records = []
        for _ in range(count):
            r = {}
            for p in props:
                if p[0] == "list":
                    n = take(PLY_TYPES[p[1]])
                    r[p[3]] = [take(PLY_TYPES[p[2]]) for _ in range(n)]
                else:
                    r[p[1]] = take(PLY_TYPES[p[0]])
                    if name == "vertex" and p[1] == "x":
                        xtype = PLY_TYPES[p[0]]
            records.append(r)
        out[name] = records
    return out, xtype


def expected_of_ply(path):
    ply, xtype = read_ply(open(path, "rb").read())
    points = [(r["x"], r["y"], r["z"]) for r in ply["vertex"]]
    faces = []
    for r in ply.get("face", []):
        corners = r.get("vertex_indices", r.get("vertex_index"))
        if len(corners) >= 3:
            faces.append(corners)
    return points, faces, xtype == "f"


def expected_of_off(path):
    words = []
    for line in open(path).read().splitlines():
        words.append(line.split("#")[0].split())
    rows = [w for w in words if w]
    head = rows[0][0]
    rest = rows[0][1:] or None
    rows = rows[1:] if rest is None else [rest] + rows[1:]
    n, f = int(rows[0][0]), int(rows[0][1])
    skip = 3 if "N" in head else 0
    points = [tuple(float(t) for t in r[:3]) for r in rows[1:1 + n]]
    faces = [[int(t) for t in r[1:1 + int(r[0])]] for r in rows[1 + n:1 + n + f]]
    assert skip >= 0
    return points, [x for x in faces if len(x) >= 3], False


# ---- the library's reading ----


def dump(kind, path, out=None):
    command = [MESH_DUMP, kind, path] + ([out] if out else [])
    run = subprocess.run(command, capture_output=True, timeout=60)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def library_reading(text):
    mesh = {"points": [], "colours": [], "faces": [], "lines": [], "dropped": {}, "normals": []}
    for line in text.splitlines():
        word, _, rest = line.partition(" ")
        if word == "v":
            mesh["points"].append(tuple(float(w) for w in rest.split()))
        elif word == "c":
            mesh["colours"].append(tuple(float(w) for w in rest.split()))
        elif word == "n":
            mesh["normals"].append(tuple(float(w) for w in rest.split()))
        elif word == "normals":
            mesh["normal kind"] = rest
        elif word == "f":
            mesh["faces"].append([int(w) for w in rest.split()])
        elif word == "l":
            mesh["lines"].append([int(w) for w in rest.split()])
        elif word == "dropped":
            what, _, count = rest.rpartition(": ")
            mesh["dropped"][what] = int(count)
        elif word in ("points", "faces", "lines", "floats"):
            mesh["count " + word] = int(rest)
    if not mesh["colours"]:
        mesh["colours"] = None
    return mesh


def same_values(a, b):
    """Equal, NaN equal to NaN."""
    return len(a) == len(b) and all(
        x == y or (x != x and y != y) for p, q in zip(a, b) for x, y in zip(p, q))


def open3d_sphere():
    """Open3D's sphere of 12 rings, its points coloured (seeded), with normals."""
    import numpy
    import open3d
    open3d.utility.set_verbosity_level(open3d.utility.VerbosityLevel.Error)
    mesh = open3d.geometry.TriangleMesh.create_sphere(1.0, 12)
    mesh.vertex_colors = open3d.utility.Vector3dVector(
        numpy.random.default_rng(7).random((len(mesh.vertices), 3)))
    mesh.compute_vertex_normals()
    return mesh


class reading_case(unittest.TestCase):
    def read_both(self, kind, path):
        code, out, err = dump(kind, path)
        self.assertEqual((code, err), (0, ""), out)
        with open(path, "rb") as f:
            data = f.read()
        return library_reading(out), (obj_reading if kind == "obj" else stl_reading)(data)

    def check_same(self, kind, path):
        got, expected = self.read_both(kind, path)
        self.assertTrue(same_values(got["points"], expected["points"]), path)
        self.assertEqual(got["count points"], len(expected["points"]))
        self.assertEqual(got["colours"], expected["colours"], path)
        self.assertEqual(got["faces"], expected["faces"], path)
        self.assertEqual(got["lines"], expected["lines"], path)
        self.assertEqual(got["count floats"], 1 if kind == "stl" else 0)
        return got

    def check_refused(self, kind, path, line, reason):
        code, out, err = dump(kind, path)
        self.assertEqual((code, out, err), (1, "refused line %d: %s\n" % (line, reason), ""), path)

    def check_round_trip(self, kind, path, folder):
        """Written by the library and read again: the same mesh."""
        code, first, _ = dump(kind, path, os.path.join(folder, "again." + kind))
        self.assertEqual(code, 0, first)
        code, second, _ = dump(kind, os.path.join(folder, "again." + kind))
        self.assertEqual(code, 0, second)
        a, b = library_reading(first), library_reading(second)
        for part in ("points", "colours", "faces", "count points", "count faces"):
            self.assertEqual(a[part], b[part], part)
        segments = [lambda m: [(l[i], l[i + 1]) for l in m["lines"] for i in range(len(l) - 1)]]
        self.assertEqual(segments[0](a), segments[0](b))

    def check_by_hand(self, cases):
        """Each (kind, name, good, broken, line, reason): good reads as the
        plain reading and again once written, its twin broken is refused."""
        with tempfile.TemporaryDirectory() as folder:
            for kind, name, good, broken, line, reason in cases:
                with self.subTest(name=name):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as f:
                        f.write(good.encode() if isinstance(good, str) else good)
                    self.check_same(kind, path)
                    self.check_round_trip(kind, path, folder)
                    twin = os.path.join(folder, "broken_" + name)
                    with open(twin, "wb") as f:
                        f.write(broken.encode() if isinstance(broken, str) else broken)
                    self.check_refused(kind, twin, line, reason)


def convert(*args):
    p = subprocess.run([XYZKIT, "convert", *args], capture_output=True, text=True)
    return p.returncode, p.stderr


def read_set(prefix):
    def rows(name):
        if not os.path.exists(name):
            return []
        return [l.split() for l in open(name) if l.strip() and not l.startswith("#")]
    # The points' first three numbers: a coloured set has its colours after.
    return ([r[:3] for r in rows(prefix + ".xyz")],
            [[int(i) for i in r] for r in rows(prefix + ".xyzf")])


class converting_case(unittest.TestCase):
    """Tests of the OFF and PLY readers through xyzkit convert, each in a
    folder of its own."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="mesh-formats-")

    def tearDown(self):
        for name in os.listdir(self.work):
            os.remove(os.path.join(self.work, name))
        os.rmdir(self.work)

    def path(self, name):
        return os.path.join(self.work, name)

    def check_read(self, path, expected):
        """Every coordinate and every face as the independent reading has them."""
        points, faces, floats = expected
        prefix = self.path("set")
        code, err = convert(path, prefix)
        self.assertEqual(code, 0, err)
        got_points, got_faces = read_set(prefix)
        self.assertEqual(len(got_points), len(points), path)
        for k, (text, want) in enumerate(zip(got_points, points)):
            got = [float(t) for t in text]
            if floats:
                got = [float32(g) for g in got]
            self.assertEqual(got, [float(v) for v in want], f"{path} point {k}")
        self.assertEqual(got_faces, faces, path)
        for suffix in (".xyz", ".xyzf", ".xyzl"):
            if os.path.exists(prefix + suffix):
                os.remove(prefix + suffix)

    def check_refused(self, path, reason):
        before = sorted(os.listdir(self.work))
        code, err = convert(path, self.path("refused"))
        self.assertEqual((code, err), (1, f"xyzkit: cannot convert {path}: {reason}\n"))
        self.assertEqual(sorted(os.listdir(self.work)), before)

    def twin(self, path, cut):
        """The file cut short by cut bytes."""
        data = open(path, "rb").read()
        broken = path.replace(".", "_cut.")
        open(broken, "wb").write(data[:len(data) - cut])
        return broken

    def sample_mesh(self):
        """A mesh of five points and three faces with colours, some of
        whose coordinates need every digit."""
        import numpy
        import open3d
        m = open3d.geometry.TriangleMesh()
        m.vertices = open3d.utility.Vector3dVector(numpy.array(
            [[0, 0, 0], [2.37912, 0, 0], [0, 1e-5, 0], [0.1, 0.2, -3e10], [1 / 3, 2 / 7, 1e-30]]))
        m.triangles = open3d.utility.Vector3iVector(numpy.array([[0, 1, 2], [0, 2, 3], [1, 3, 4]]))
        m.vertex_colors = open3d.utility.Vector3dVector(numpy.array(
            [[1, 0, 0], [0, 1, 0], [0, 0, 1], [0.5, 0.5, 0.5], [0, 0, 0]]))
        return m
