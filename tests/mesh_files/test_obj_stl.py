"""The library's OBJ and STL readers against independent readings.

Every OBJ and STL of Debian's assimp-testmodels, files written here by
Open3D and meshio, and files written by hand for the variants those lack
(each with a broken twin) are read by mesh_dump (tests/tools), which prints
what the library made of them, and by the plain readers below: Python's
float() of each coordinate's text, struct for binary STL.  Every
coordinate, colour and reference must be equal, the broken files refused
with their reason, and a mesh written by the library's writer and read
again must be the same mesh.

Run with MESH_DUMP set to the program, under Debian's python3 (Open3D and
meshio live there)."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
MODELS = "/usr/share/assimp/models"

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


# ---- the library's reading ----


def dump(kind, path, out=None):
    command = [MESH_DUMP, kind, path] + ([out] if out else [])
    run = subprocess.run(command, capture_output=True, timeout=60)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def library_reading(text):
    mesh = {"points": [], "colours": [], "faces": [], "lines": [], "dropped": {}}
    for line in text.splitlines():
        word, _, rest = line.partition(" ")
        if word == "v":
            mesh["points"].append(tuple(float(w) for w in rest.split()))
        elif word == "c":
            mesh["colours"].append(tuple(float(w) for w in rest.split()))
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


GOOD_OBJ = ["WusonOBJ.obj", "box.obj", "box_longline.obj", "box_mat_with_spaces.obj",
            "box_without_lineending.obj", "concave_polygon.obj", "cube_mtllib_after_g.obj",
            "cube_usemtl.obj", "cube_with_vertexcolors.obj", "cube_with_vertexcolors_uni.obj",
            "empty_mat.obj", "multiple_spaces.obj", "point_cloud.obj", "regr01.obj",
            "regr_3429812.obj", "space_in_material_name.obj", "spider.obj", "testline.obj",
            "testmixed.obj", "testpoints.obj"]
GOOD_STL = ["3DSMaxExport.STL", "Spider_ascii.stl", "Spider_binary.stl", "Wuson.stl",
            "sphereWithHole.stl", "triangle.stl", "triangle_with_empty_solid.stl",
            "triangle_with_two_solids.stl", "formatDetection"]
BROKEN = [
    ("obj", "invalid/malformed.obj", 23,
     "face 1 corner 2 refers to point 12, and there are 8 points before it"),
    ("obj", "invalid/malformed2.obj", 23, "face 1 has 0 corners, and a face needs 3"),
    ("obj", "OBJ/number_formats.obj", 11, 'point 8: "3.1+e2" is not a number'),
    ("obj", "OBJ/box_UTF16BE.obj", 1,
     'the line holds no OBJ statement: it starts with "\\xfe\\xff\\x00#\\x00"'),
]


class test_models(reading_case):
    """Debian's test models, which no one here wrote."""

    def test_every_model_is_in_a_list(self):
        found = set()
        for folder in ("OBJ", "STL", "invalid"):
            for name in os.listdir(os.path.join(MODELS, folder)):
                if name.lower().endswith((".obj", ".stl")) or name == "formatDetection":
                    found.add(folder + "/" + name)
        listed = {"OBJ/" + n for n in GOOD_OBJ} | {"STL/" + n for n in GOOD_STL}
        listed |= {b[1] for b in BROKEN} | {"invalid/empty.obj"}
        self.assertEqual(found, listed)

    def test_good_models_read_as_the_plain_reading(self):
        for kind, names in (("obj", GOOD_OBJ), ("stl", GOOD_STL)):
            folder = "OBJ" if kind == "obj" else "STL"
            for name in names:
                with self.subTest(name=name):
                    self.check_same(kind, os.path.join(MODELS, folder, name))

    def test_what_is_dropped_is_counted(self):
        got, _ = self.read_both("obj", MODELS + "/OBJ/spider.obj")
        self.assertEqual(got["dropped"], {
            "texture coordinates": 302, "normals": 747, "groups": 19, "smoothing groups": 169,
            "material uses": 19, "material libraries": 1})
        got, _ = self.read_both("stl", MODELS + "/STL/Wuson.stl")
        self.assertEqual(got["dropped"], {"facet normals": 3732, "facet attributes": 3732})
        got, _ = self.read_both("obj", MODELS + "/OBJ/cube_with_vertexcolors.obj")
        self.assertEqual(len(got["colours"]), 8)

    def test_the_binary_and_ascii_spider_are_one_mesh(self):
        a, _ = self.read_both("stl", MODELS + "/STL/Spider_ascii.stl")
        b, _ = self.read_both("stl", MODELS + "/STL/Spider_binary.stl")
        self.assertEqual((a["count points"], a["count faces"]), (722, 1368))
        self.assertEqual(a["faces"], b["faces"])

    def test_broken_models_are_refused_with_their_reason(self):
        for kind, name, line, reason in BROKEN:
            with self.subTest(name=name):
                self.check_refused(kind, os.path.join(MODELS, name), line, reason)

    def test_the_empty_model_is_an_empty_mesh(self):
        got, _ = self.read_both("obj", MODELS + "/invalid/empty.obj")
        self.assertEqual(got["count points"], 0)

    def test_models_come_back_through_the_writers(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("spider.obj", "testmixed.obj", "cube_with_vertexcolors.obj",
                         "testpoints.obj"):
                with self.subTest(name=name):
                    self.check_round_trip("obj", os.path.join(MODELS, "OBJ", name), folder)
            for name in ("Spider_binary.stl", "Spider_ascii.stl", "3DSMaxExport.STL"):
                with self.subTest(name=name):
                    self.check_round_trip("stl", os.path.join(MODELS, "STL", name), folder)


def binary_stl(triangles, header=b"", count=None):
    out = header.ljust(80, b" ") + struct.pack("<I", len(triangles) if count is None else count)
    for t in triangles:
        out += struct.pack("<12fH", *t, 0)
    return out


QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
TRIANGLES = [(0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0), (0, 0, 1, 1, 0, 0, 1, 1, 0, -0.0, 1, 0),
             (0, 0, -1, 0.1, 2.37912, 1e-45, 3.4028235e38, -7.25, 0, 1, 1, 0)]

# By hand: the variants the test models lack, each with a broken twin
# (name, bytes, then the twin's bytes, line and reason).
BY_HAND = [
    ("obj", "negative_and_slashed.obj",
     QUAD + "f -4/1 -3/2 -2/3\nf 1//1 3//1 4//1\nf 1/1/1 2/2/2 3/3/3 -1/4/4\n",
     QUAD + "f -4/1 -3/2 -5/3\n", 5,
     "face 1 corner 3 refers to point -5, and there are 4 points before it"),
    ("obj", "continued_crlf.obj",
     "v 1 \\\r\n 2 \\\n 3\r\nv 4 5 6\r\nv 7 8 9 # nine\r\nf 1 \\\r\n 2 3\r\n",
     "v 1 \\\r\n 2 \\\n 3\r\nv 4 5 6\r\nv 7 8 9 # nine\r\nf 1 \\\r\n 2 4\r\n", 6,
     "face 1 corner 3 refers to point 4, and there are 3 points before it"),
    ("obj", "precise_numbers.obj",
     "v 2.37912 +0.1 -1e-320\nv 1.7976931348623157e308 4.9e-324 0.30000000000000004441\n"
     "v 123456789.123456789 -0 1E2\n",
     "v 2.37912 +0.1 -1e-320\nv 1.8e308 0 0\n", 2,
     "point 2 has a coordinate that is not finite"),
    ("obj", "colours_w_polylines.obj",
     "v 0 0 0 0.1 0.2 0.3\nv 1 0 0 1 1 1\nv 1 1 0 0 0 0\nv 0 1 0 0.5 0.25 0.125\n"
     "l 1 2\nl 2 3\nl 3 4\np 1\nl 4 1\n",
     "v 0 0 0 0.1 0.2 0.3\nv 1 0 0 1 1 1\nv 1 1 0 0 0\n", 3,
     "point 3 has a number count other than 3, 4 (x y z w) or 6 (x y z r g b)"),
    ("stl", "binary_solid_header.stl", binary_stl(TRIANGLES, b"solid made by hand"),
     binary_stl(TRIANGLES, b"solid made by hand")[:-10], 0,
     "at byte 80: the header counts 3 triangles, which need 234 bytes, and the file has 224"),
    ("stl", "binary_count_lies.stl", binary_stl(TRIANGLES),
     binary_stl(TRIANGLES, count=2), 0,
     "at byte 80: the header counts 2 triangles, which need 184 bytes, and the file has 234"),
    ("stl", "ascii_upper_two_solids.stl",
     "SOLID a\r\nFACET NORMAL 0 0 1\r\nOUTER LOOP\r\nVERTEX 0 0 0\r\nVERTEX 1 0 0\r\n"
     "VERTEX 0 1 0\r\nENDLOOP\r\nENDFACET\r\nENDSOLID a\r\nsolid b\nfacet normal 0 0 1\n"
     "outer loop\nvertex 1 0 0\nvertex 1 1 0\nvertex -0 1e0 0\nendloop\nendfacet\nendsolid b\n",
     "SOLID a\r\nFACET NORMAL 0 0 1\r\nOUTER LOOP\r\nVERTEX 0 0 0\r\nVERTEX 1 0 0\r\n"
     "VERTEX 0 1 0\r\nENDLOOP\r\nENDFACET\r\nENDSOLID a\r\nsolid b\nfacet normal 0 0 1\n"
     "outer loop\nvertex 1 0 0\nvertex 1 1 0\nendloop\n", 15,
     'facet 2 vertex 3: expected "vertex", found "endloop"'),
]


class by_hand(reading_case):
    def test_variants_read_as_the_plain_reading_and_their_twins_are_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            for kind, name, good, broken, line, reason in BY_HAND:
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


class other_tools(reading_case):
    """Files written by Open3D and meshio."""

    def test_open3d_files(self):
        import numpy
        import open3d
        open3d.utility.set_verbosity_level(open3d.utility.VerbosityLevel.Error)
        mesh = open3d.geometry.TriangleMesh.create_sphere(1.0, 12)
        mesh.vertex_colors = open3d.utility.Vector3dVector(
            numpy.random.default_rng(7).random((len(mesh.vertices), 3)))
        mesh.compute_vertex_normals()
        with tempfile.TemporaryDirectory() as folder:
            # (Open3D writes no ASCII STL.)
            for name, ascii in (("sphere.obj", True), ("sphere.stl", False)):
                with self.subTest(name=name):
                    path = os.path.join(folder, name)
                    self.assertTrue(open3d.io.write_triangle_mesh(path, mesh, write_ascii=ascii))
                    kind = name[-3:]
                    got = self.check_same(kind, path)
                    self.assertEqual(got["count faces"], len(mesh.triangles))
                    if kind == "obj":
                        self.assertEqual(got["count points"], len(mesh.vertices))
                        self.assertEqual(len(got["colours"]), len(mesh.vertices))
                        self.assertIn("normals", got["dropped"])
                    self.check_round_trip(kind, path, folder)
                    # Its broken twin: a binary file cut short, a text file
                    # with a face past its points.
                    with open(path, "rb") as f:
                        data = f.read()
                    if kind == "stl":
                        data = data[:len(data) * 2 // 3]
                        reason = "at byte 80: the header counts %d triangles" % len(mesh.triangles)
                    else:
                        data += b"f 1 2 %d\n" % (len(mesh.vertices) + 1)
                        reason = "refers to point %d, and there are %d points before it" % (
                            len(mesh.vertices) + 1, len(mesh.vertices))
                    with open(path, "wb") as f:
                        f.write(data)
                    code, out, _ = dump(kind, path)
                    self.assertEqual(code, 1, out)
                    self.assertIn(reason, out)

    def test_a_large_open3d_obj_reads_as_the_plain_reading(self):
        """Large enough for the reader to cut it in parts read on several
        threads; its broken twin, with faults in its middle and near its
        end, is refused at the first."""
        import numpy
        import open3d
        open3d.utility.set_verbosity_level(open3d.utility.VerbosityLevel.Error)
        mesh = open3d.geometry.TriangleMesh.create_sphere(1.0, 120)
        mesh.vertex_colors = open3d.utility.Vector3dVector(
            numpy.random.default_rng(8).random((len(mesh.vertices), 3)))
        mesh.compute_vertex_normals()
        n = len(mesh.vertices)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "large.obj")
            self.assertTrue(open3d.io.write_triangle_mesh(path, mesh, write_ascii=True))
            self.assertGreater(os.path.getsize(path), 2 << 20)
            got = self.check_same("obj", path)
            self.assertEqual(got["count faces"], len(mesh.triangles))
            self.assertEqual(len(got["colours"]), n)
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
            faces = [i for i, line in enumerate(lines) if line.startswith(b"f ")]
            first = faces[len(faces) // 2]
            last = faces[-1]
            lines.insert(last, b"v 1 2")
            lines.insert(first, b"f 1 2 %d" % (n + 1))
            with open(path, "wb") as f:
                f.write(b"\n".join(lines))
            code, out, _ = dump("obj", path)
            self.assertEqual(code, 1, out)
            self.assertTrue(out.startswith("refused line %d: face " % (first + 1)), out)
            self.assertIn("corner 3 refers to point %d, and there are {:,} points before it"
                          .format(n) % (n + 1), out)

    def test_meshio_files(self):
        import meshio
        import numpy
        points = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0.5]], dtype=float)
        cells = [("triangle", numpy.array([[0, 1, 2], [0, 2, 3]]))]
        with tempfile.TemporaryDirectory() as folder:
            for name, options in (("m.obj", {}), ("m.stl", {"binary": True}),
                                  ("m_ascii.stl", {"binary": False})):
                with self.subTest(name=name):
                    path = os.path.join(folder, name)
                    meshio.write_points_cells(path, points, cells, **options)
                    got = self.check_same(name[-3:], path)
                    self.assertEqual(got["count faces"], 2)
                    self.assertEqual(got["count points"], 4)
            # A broken twin: a face naming a point past the end.
            broken = os.path.join(folder, "m.obj")
            with open(broken, "a") as f:
                f.write("f 1 2 9\n")
            code, out, _ = dump("obj", broken)
            self.assertEqual(code, 1)
            self.assertIn("refers to point 9, and there are 4 points before it", out)


if __name__ == "__main__":
    unittest.main()
