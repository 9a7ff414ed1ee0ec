"""The library's OBJ reader against an independent reading (Python's
float() of each coordinate's text) of every OBJ of Debian's
assimp-testmodels, of files written by Open3D and meshio, and of files
written by hand for the variants those lack, each with a broken twin
refused with its reason; a mesh written by the library's writer and read
again is the same mesh.

Run with MESH_DUMP set to tests/tools' mesh_dump, under Debian's python3
(Open3D and meshio live there)."""

import os
import tempfile
import unittest

from mesh_reading import MODELS, dump, open3d_sphere, reading_case

GOOD_OBJ = ["WusonOBJ.obj", "box.obj", "box_longline.obj", "box_mat_with_spaces.obj",
            "box_without_lineending.obj", "concave_polygon.obj", "cube_mtllib_after_g.obj",
            "cube_usemtl.obj", "cube_with_vertexcolors.obj", "cube_with_vertexcolors_uni.obj",
            "empty_mat.obj", "multiple_spaces.obj", "point_cloud.obj", "regr01.obj",
            "regr_3429812.obj", "space_in_material_name.obj", "spider.obj", "testline.obj",
            "testmixed.obj", "testpoints.obj"]
BROKEN = [
    ("obj", "invalid/malformed.obj", 23,
     "face 1 corner 2 refers to point 12, and there are 8 points before it"),
    ("obj", "invalid/malformed2.obj", 23, "face 1 has 0 corners, and a face needs 3"),
    ("obj", "OBJ/number_formats.obj", 11, 'point 8: "3.1+e2" is not a number'),
    ("obj", "OBJ/box_UTF16BE.obj", 1,
     'the line holds no OBJ statement: it starts with "\\xfe\\xff\\x00#\\x00"'),
]



def corner_normals(path):
    """The normal of each face corner, in order, as Python's float() reads
    the vn statements the corners name (None for a corner naming none)."""
    normals, corners = [], []
    for line in open(path, encoding="latin-1"):
        w = line.split("#")[0].split()
        if w[:1] == ["vn"]:
            normals.append(tuple(float(t) for t in w[1:4]))
        elif w[:1] == ["f"]:
            for corner in w[1:]:
                parts = corner.split("/")
                if len(parts) < 3:
                    corners.append(None)
                    continue
                k = int(parts[2])
                corners.append(normals[k - 1 if k > 0 else len(normals) + k])
    return corners


class test_models(reading_case):
    """Debian's test models, which no one here wrote."""

    def test_every_model_is_in_a_list(self):
        found = set()
        for folder in ("OBJ", "invalid"):
            for name in os.listdir(os.path.join(MODELS, folder)):
                if name.lower().endswith(".obj"):
                    found.add(folder + "/" + name)
        listed = {"OBJ/" + n for n in GOOD_OBJ}
        listed |= {b[1] for b in BROKEN} | {"invalid/empty.obj"}
        self.assertEqual(found, listed)

    def test_good_models_read_as_the_plain_reading(self):
        for name in GOOD_OBJ:
            with self.subTest(name=name):
                self.check_same("obj", os.path.join(MODELS, "OBJ", name))

    def test_what_is_dropped_is_counted(self):
        got, _ = self.read_both("obj", MODELS + "/OBJ/spider.obj")
        self.assertEqual(got["dropped"], {
            "texture coordinates": 302, "groups": 19, "smoothing groups": 169,
            "material uses": 19, "material libraries": 1})

    def test_normals_of_every_corner_are_kept(self):
        got, _ = self.read_both("obj", MODELS + "/OBJ/spider.obj")
        self.assertEqual(got["normal kind"], "per_corner")
        self.assertEqual(got["normals"], corner_normals(MODELS + "/OBJ/spider.obj"))
        # A file whose corners name no normal keeps none.
        got, _ = self.read_both("obj", MODELS + "/OBJ/box.obj")
        self.assertEqual((got["normal kind"], got["normals"]), ("none", []))
        got, _ = self.read_both("obj", MODELS + "/OBJ/cube_with_vertexcolors.obj")
        self.assertEqual(len(got["colours"]), 8)

    def test_broken_models_are_refused_with_their_reason(self):
        for kind, name, line, reason in BROKEN:
            with self.subTest(name=name):
                self.check_refused(kind, os.path.join(MODELS, name), line, reason)

    def test_the_empty_model_is_an_empty_mesh(self):
        got, _ = self.read_both("obj", MODELS + "/invalid/empty.obj")
        self.assertEqual(got["count points"], 0)

    def test_models_come_back_through_the_writer(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("spider.obj", "testmixed.obj", "cube_with_vertexcolors.obj",
                         "testpoints.obj"):
                with self.subTest(name=name):
                    self.check_round_trip("obj", os.path.join(MODELS, "OBJ", name), folder)


QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"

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
]


class by_hand(reading_case):
    def test_variants_read_as_the_plain_reading_and_their_twins_are_refused(self):
        self.check_by_hand(BY_HAND)


class other_tools(reading_case):
    """Files written by Open3D and meshio."""

    def test_open3d_file(self):
        import open3d
        mesh = open3d_sphere()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sphere.obj")
            self.assertTrue(open3d.io.write_triangle_mesh(path, mesh, write_ascii=True))
            got = self.check_same("obj", path)
            self.assertEqual(got["count faces"], len(mesh.triangles))
            self.assertEqual(got["count points"], len(mesh.vertices))
            self.assertEqual(len(got["colours"]), len(mesh.vertices))
            self.assertNotIn("normals", got["dropped"])
            self.assertEqual(got["normal kind"], "per_corner")
            self.assertEqual(got["normals"], corner_normals(path))
            self.check_round_trip("obj", path, folder)
            # Its broken twin: a face past its points.
            with open(path, "rb") as f:
                data = f.read()
            data += b"f 1 2 %d\n" % (len(mesh.vertices) + 1)
            reason = "refers to point %d, and there are %d points before it" % (
                len(mesh.vertices) + 1, len(mesh.vertices))
            with open(path, "wb") as f:
                f.write(data)
            code, out, _ = dump("obj", path)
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

    def test_meshio_file(self):
        import meshio
        import numpy
        points = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0.5]], dtype=float)
        cells = [("triangle", numpy.array([[0, 1, 2], [0, 2, 3]]))]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.obj")
            meshio.write_points_cells(path, points, cells)
            got = self.check_same("obj", path)
            self.assertEqual(got["count faces"], 2)
            self.assertEqual(got["count points"], 4)
            # A broken twin: a face naming a point past the end.
            with open(path, "a") as f:
                f.write("f 1 2 9\n")
            code, out, _ = dump("obj", path)
            self.assertEqual(code, 1)
            self.assertIn("refers to point 9, and there are 4 points before it", out)


if __name__ == "__main__":
    unittest.main()
