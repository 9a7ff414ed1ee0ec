"""The library's STL reader against an independent reading (struct for
binary STL, Python's float() of each coordinate's text for ASCII) of every
STL of Debian's assimp-testmodels, of files written by Open3D and meshio,
and of files written by hand for the variants those lack, each with a
broken twin refused with its reason; a mesh written by the library's
writer and read again is the same mesh.

Run with MESH_DUMP set to tests/tools' mesh_dump, under Debian's python3
(Open3D and meshio live there)."""

import os
import struct
import tempfile
import unittest

from mesh_reading import MODELS, dump, open3d_sphere, reading_case

GOOD_STL = ["3DSMaxExport.STL", "Spider_ascii.stl", "Spider_binary.stl", "Wuson.stl",
            "sphereWithHole.stl", "triangle.stl", "triangle_with_empty_solid.stl",
            "triangle_with_two_solids.stl", "formatDetection"]


class test_models(reading_case):
    """Debian's test models, which no one here wrote."""

    def test_every_model_is_in_a_list(self):
        found = set()
        for folder in ("STL", "invalid"):
            for name in os.listdir(os.path.join(MODELS, folder)):
                if name.lower().endswith(".stl") or name == "formatDetection":
                    found.add(folder + "/" + name)
        self.assertEqual(found, {"STL/" + n for n in GOOD_STL})

    def test_good_models_read_as_the_plain_reading(self):
        for name in GOOD_STL:
            with self.subTest(name=name):
                self.check_same("stl", os.path.join(MODELS, "STL", name))

    def test_what_is_dropped_is_counted(self):
        got, _ = self.read_both("stl", MODELS + "/STL/Wuson.stl")
        self.assertEqual(got["dropped"], {"facet normals": 3732, "facet attributes": 3732})

    def test_the_binary_and_ascii_spider_are_one_mesh(self):
        a, _ = self.read_both("stl", MODELS + "/STL/Spider_ascii.stl")
        b, _ = self.read_both("stl", MODELS + "/STL/Spider_binary.stl")
        self.assertEqual((a["count points"], a["count faces"]), (722, 1368))
        self.assertEqual(a["faces"], b["faces"])

    def test_models_come_back_through_the_writer(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("Spider_binary.stl", "Spider_ascii.stl", "3DSMaxExport.STL"):
                with self.subTest(name=name):
                    self.check_round_trip("stl", os.path.join(MODELS, "STL", name), folder)


def binary_stl(triangles, header=b"", count=None):
    out = header.ljust(80, b" ") + struct.pack("<I", len(triangles) if count is None else count)
    for t in triangles:
        out += struct.pack("<12fH", *t, 0)
    return out


TRIANGLES = [(0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0), (0, 0, 1, 1, 0, 0, 1, 1, 0, -0.0, 1, 0),
             (0, 0, -1, 0.1, 2.37912, 1e-45, 3.4028235e38, -7.25, 0, 1, 1, 0)]


# By hand: the variants the test models lack, each with a broken twin
# (name, bytes, then the twin's bytes, line and reason).
BY_HAND = [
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
        self.check_by_hand(BY_HAND)


class other_tools(reading_case):
    """Files written by Open3D and meshio."""

    def test_open3d_file(self):
        import open3d
        mesh = open3d_sphere()
        with tempfile.TemporaryDirectory() as folder:
            # (Open3D writes no ASCII STL.)
            path = os.path.join(folder, "sphere.stl")
            self.assertTrue(open3d.io.write_triangle_mesh(path, mesh, write_ascii=False))
            got = self.check_same("stl", path)
            self.assertEqual(got["count faces"], len(mesh.triangles))
            self.check_round_trip("stl", path, folder)
            # Its broken twin: the binary file cut short.
            with open(path, "rb") as f:
                data = f.read()
            data = data[:len(data) * 2 // 3]
            reason = "at byte 80: the header counts %d triangles" % len(mesh.triangles)
            with open(path, "wb") as f:
                f.write(data)
            code, out, _ = dump("stl", path)
            self.assertEqual(code, 1, out)
            self.assertIn(reason, out)

    def test_meshio_files(self):
        import meshio
        import numpy
        points = numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0.5]], dtype=float)
        cells = [("triangle", numpy.array([[0, 1, 2], [0, 2, 3]]))]
        with tempfile.TemporaryDirectory() as folder:
            for name, options in (("m.stl", {"binary": True}), ("m_ascii.stl", {"binary": False})):
                with self.subTest(name=name):
                    path = os.path.join(folder, name)
                    meshio.write_points_cells(path, points, cells, **options)
                    got = self.check_same("stl", path)
                    self.assertEqual(got["count faces"], 2)
                    self.assertEqual(got["count points"], 4)


if __name__ == "__main__":
    unittest.main()
