"""The library's OFF and PLY readers, through xyzkit convert, against an
independent reading of the same files in this test: Python's float() of
each coordinate's text, struct for binary values.  The files are Debian's
assimp-testmodels, files written by Open3D and meshio, and, for the
variants none of them has (big-endian PLY, NOFF, CNOFF, edges), files
written here by hand; each has a broken twin, refused with its reason and
nothing written.  Round trips through each format keep every value.

Runs with Debian's python3 (python3-open3d, python3-meshio).
Usage: mesh_formats_test.py XYZKIT MODELS"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import meshio
import numpy
import open3d

XYZKIT = sys.argv[1] if __name__ == "__main__" else os.environ["XYZKIT"]
MODELS = sys.argv[2] if __name__ == "__main__" else os.environ["MODELS"]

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
                return as_float32(float(next(words)))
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


def as_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Files(unittest.TestCase):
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
                got = [as_float32(g) for g in got]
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

    def test_the_test_models(self):
        good = ["OFF/Cube.off", "OFF/Wuson.off", "PLY/cube.ply", "PLY/cube_binary.ply",
                "PLY/cube_uv.ply", "PLY/float-color.ply", "PLY/points.ply", "PLY/Wuson.ply"]
        for name in good:
            path = os.path.join(MODELS, name)
            expect = expected_of_off(path) if name.endswith(".off") else expected_of_ply(path)
            self.check_read(path, expect)
        broken = {
            "OFF/invalid.off": "line 7: face 1 corner 1 refers to point 20, and there are 3 points",
            "PLY/issue623.ply": "line 13: vertex 0 ends before its property vertex_indices",
            "PLY/pond.0.ply": "at byte 276: the file ends after 70,048 of 70,051 vertices",
            "invalid/empty.off": "line 1: the file is empty: it has no OFF header",
            "invalid/empty.ply": "line 1: the file does not start with a line \"ply\"",
            "invalid/OutOfMemory.off": "line 17: the file ends after 14 of 353,535,235,358 points",
        }
        for name, reason in broken.items():
            self.check_refused(os.path.join(MODELS, name), reason)

    def sample_mesh(self):
        m = open3d.geometry.TriangleMesh()
        m.vertices = open3d.utility.Vector3dVector(numpy.array(
            [[0, 0, 0], [2.37912, 0, 0], [0, 1e-5, 0], [0.1, 0.2, -3e10], [1 / 3, 2 / 7, 1e-30]]))
        m.triangles = open3d.utility.Vector3iVector(numpy.array([[0, 1, 2], [0, 2, 3], [1, 3, 4]]))
        m.vertex_colors = open3d.utility.Vector3dVector(numpy.array(
            [[1, 0, 0], [0, 1, 0], [0, 0, 1], [0.5, 0.5, 0.5], [0, 0, 0]]))
        return m

    def test_files_of_open3d_and_meshio(self):
        m = self.sample_mesh()
        made = []
        for name, ascii in (("o3d_bin.ply", False), ("o3d_text.ply", True), ("o3d.off", True)):
            open3d.io.write_triangle_mesh(self.path(name), m, write_ascii=ascii)
            made.append(self.path(name))
        plain = meshio.Mesh(numpy.asarray(m.vertices), [("triangle", numpy.asarray(m.triangles))])
        meshio.write(self.path("meshio_bin.ply"), plain, binary=True)
        meshio.write(self.path("meshio_text.ply"), plain, binary=False)
        meshio.write(self.path("meshio.off"), plain)
        made += [self.path(n) for n in ("meshio_bin.ply", "meshio_text.ply", "meshio.off")]
        for path in made:
            expect = expected_of_off(path) if path.endswith(".off") else expected_of_ply(path)
            self.check_read(path, expect)
        # Their broken twins: the last face cut.
        self.check_refused(self.twin(self.path("o3d_bin.ply"), 5),
                           f"at byte {os.path.getsize(self.path('o3d_bin.ply')) - 13}: the list "
                           "of face 2 (3 corners) runs past the end of the file")
        self.check_refused(self.twin(self.path("meshio.off"), 7),
                           "line 13: face 2 ends after 0 of its 3 corners")

    def test_variants_written_by_hand(self):
        pts = [(0.5, -1.25, 3.0), (1e-30, 2.5e10, -0.0), (7.0, 8.0, 9.0)]
        be = b"ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty double x\n" \
             b"property double y\nproperty double z\nelement face 1\n" \
             b"property list uchar ushort vertex_indices\nelement edge 2\n" \
             b"property int vertex1\nproperty int vertex2\nend_header\n"
        be += b"".join(struct.pack(">3d", *p) for p in pts)
        be += struct.pack(">B3H", 3, 0, 1, 2) + struct.pack(">4i", 0, 1, 1, 2)
        open(self.path("be.ply"), "wb").write(be)
        self.check_read(self.path("be.ply"), (pts, [[0, 1, 2]], False))
        self.check_refused(self.twin(self.path("be.ply"), 1),
                           f"at byte {len(be) - 16}: the file ends after 1 of 2 edges")
        noff = "NOFF\n3 1 0\n" + "".join("%r %r %r 0 0 1\n" % p for p in pts) + "3 0 1 2\n"
        cnoff = "CNOFF\n3 1 0\n" + "".join("%r %r %r 0 0 1 0.5 0.5 1\n" % p for p in pts) \
                + "3 2 1 0\n"
        for name, text, faces in (("n.off", noff, [[0, 1, 2]]), ("cn.off", cnoff, [[2, 1, 0]])):
            open(self.path(name), "w").write(text)
            self.check_read(self.path(name), (pts, faces, False))
            # Cut in the faces, or in the last point's colour.
            cut, reason = (9, "line 5: the file ends after 0 of 1 faces") if name == "n.off" else (
                12, "line 5: point 2 needs a colour of 3 or 4 values after its normal")
            self.check_refused(self.twin(self.path(name), cut), reason)

    def test_round_trips_keep_every_value(self):
        m = self.sample_mesh()
        open3d.io.write_triangle_mesh(self.path("start.ply"), m)
        code, err = convert(self.path("start.ply"), self.path("a"))
        self.assertEqual(code, 0, err)
        first = read_set(self.path("a"))
        for ext, opts in (("ply", []), ("ply", ["--ascii"]), ("off", [])):
            out = self.path("again." + ext)
            code, err = convert(self.path("a"), out, *opts)
            self.assertEqual(code, 0, err)
            code, err = convert(out, self.path("b"))
            self.assertEqual(code, 0, err)
            self.assertEqual(read_set(self.path("b")), first, f"{ext} {opts}")
        # Colours survive PLY to OFF to PLY.
        code, _ = convert(self.path("start.ply"), self.path("c.off"))
        code2, _ = convert(self.path("c.off"), self.path("c.ply"), "--ascii")
        self.assertEqual((code, code2), (0, 0))
        back = open3d.io.read_triangle_mesh(self.path("c.ply"))
        start = open3d.io.read_triangle_mesh(self.path("start.ply"))
        self.assertTrue(numpy.array_equal(numpy.asarray(back.vertex_colors),
                                          numpy.asarray(start.vertex_colors)))
        self.assertTrue(numpy.array_equal(numpy.asarray(back.vertices), numpy.asarray(m.vertices)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
