"""xyzkit convert and normals: kept where OUT holds them (PLY and OFF one
a point, OBJ either way), the points whose face corners disagree split to
keep them in PLY and OFF (said, with the counts), named as dropped where
OUT holds none.  The oracle of a written file is its own text, read here."""

import os
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]

# Two triangles sharing the edge 2-3; point 2 and point 3 have one normal
# at each face (a crease), points 1 and 4 one only.
CREASE_OBJ = ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n"
              "vn 0 0 1\nvn 0.5 -0.5 0.7071067811865476\n"
              "f 1//1 2//1 3//1\nf 2//2 4//2 3//2\n")
# The same faces, every corner of a point naming the same normal.
SMOOTH_OBJ = ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n"
              "vn 0 0 1\nvn 0.1 0 1\nvn 0 0.1 1\nvn 0.1 0.1 1\n"
              "f 1//1 2//2 3//3\nf 2//2 4//4 3//3\n")
NOFF = "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0.6 0.8\n0 1 0 0.1 0.2 0.3\n3 0 1 2\n"


def ascii_ply_vertices(text):
    """The vertex records of an ASCII PLY, as Python's float() reads them."""
    head, body = text.split("end_header\n", 1)
    count = int([l for l in head.splitlines() if l.startswith("element vertex")][0].split()[2])
    props = [l.split()[2] for l in head.split("element vertex")[1].split("element")[0].splitlines()
             if l.startswith("property")]
    rows = [dict(zip(props, map(float, l.split()))) for l in body.splitlines()[:count]]
    return props, rows


class Normals(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def path(self, name):
        return os.path.join(self.work.name, name)

    def fixture(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def convert(self, *args):
        run = subprocess.run([XYZKIT, "convert", *args], capture_output=True, text=True,
                             timeout=60, cwd=self.work.name)
        self.assertEqual((run.returncode, run.stdout), (0, ""), run.stderr)
        return run.stderr

    def test_per_point_normals_go_into_ply_and_obj(self):
        self.fixture("n.off", NOFF)
        self.assertEqual(self.convert("--ascii", "n.off", "n.ply"),
                         "xyzkit: read n.off: 3 points, 1 face, 0 lines\n"
                         "xyzkit: wrote n.ply: 3 points, 1 face, 0 lines\n")
        props, rows = ascii_ply_vertices(open(self.path("n.ply")).read())
        self.assertEqual(props, ["x", "y", "z", "nx", "ny", "nz"])
        self.assertEqual([(r["nx"], r["ny"], r["nz"]) for r in rows],
                         [(0, 0, 1), (0, 0.6, 0.8), (0.1, 0.2, 0.3)])
        self.assertEqual(self.convert("n.off", "n.obj"),
                         "xyzkit: read n.off: 3 points, 1 face, 0 lines\n"
                         "xyzkit: wrote n.obj: 3 points, 1 face, 0 lines\n")
        text = open(self.path("n.obj")).read()
        self.assertIn("vn 0 0 1\nvn 0 0.6 0.8\nvn 0.1 0.2 0.3\nf 1//1 2//2 3//3\n", text)

    def test_corners_that_disagree_split_their_points(self):
        self.fixture("crease.obj", CREASE_OBJ)
        self.assertEqual(self.convert("--ascii", "crease.obj", "crease.ply"),
                         "xyzkit: read crease.obj: 4 points, 2 faces, 0 lines\n"
                         "xyzkit: split 2 points to keep their normals (4 points, now 6): "
                         "PLY holds one normal a point\n"
                         "xyzkit: wrote crease.ply: 6 points, 2 faces, 0 lines\n")
        text = open(self.path("crease.ply")).read()
        _, rows = ascii_ply_vertices(text)
        faces = [list(map(int, l.split()[1:])) for l in text.split("end_header\n")[1]
                 .splitlines()[len(rows):]]
        # Each corner's point is at the corner's place with the corner's normal.
        wanted = [((0, 0, 0), (0, 0, 1)), ((1, 0, 0), (0, 0, 1)), ((0, 1, 0), (0, 0, 1)),
                  ((1, 0, 0), (0.5, -0.5, 0.7071067811865476)),
                  ((1, 1, 1), (0.5, -0.5, 0.7071067811865476)),
                  ((0, 1, 0), (0.5, -0.5, 0.7071067811865476))]
        got = [((rows[p]["x"], rows[p]["y"], rows[p]["z"]),
                (rows[p]["nx"], rows[p]["ny"], rows[p]["nz"])) for face in faces for p in face]
        self.assertEqual(got, wanted)

    def test_corners_that_agree_split_nothing(self):
        self.fixture("smooth.obj", SMOOTH_OBJ)
        self.assertEqual(self.convert("smooth.obj", "smooth.off"),
                         "xyzkit: read smooth.obj: 4 points, 2 faces, 0 lines\n"
                         "xyzkit: wrote smooth.off: 4 points, 2 faces, 0 lines\n")
        lines = open(self.path("smooth.off")).read().splitlines()
        self.assertEqual(lines[0], "NOFF")
        self.assertEqual([tuple(map(float, l.split()[3:])) for l in lines[2:6]],
                         [(0, 0, 1), (0.1, 0, 1), (0, 0.1, 1), (0.1, 0.1, 1)])

    def test_an_output_without_normals_names_them(self):
        self.fixture("n.off", NOFF)
        self.fixture("crease.obj", CREASE_OBJ)
        for source, out, said in (
                ("n.off", "n.stl", "the normals of 3 points: STL is written without them"),
                ("n.off", "s", "the normals of 3 points: our set has no place for them"),
                ("crease.obj", "c", "the normals of 6 face corners: our set has no place "
                                    "for them")):
            with self.subTest(out=out):
                self.assertIn("xyzkit: dropped " + said + "\n", self.convert(source, out))

    def test_obj_to_obj_keeps_every_corner(self):
        self.fixture("crease.obj", CREASE_OBJ)
        self.assertEqual(self.convert("crease.obj", "again.obj"),
                         "xyzkit: read crease.obj: 4 points, 2 faces, 0 lines\n"
                         "xyzkit: wrote again.obj: 4 points, 2 faces, 0 lines\n")
        text = open(self.path("again.obj")).read()
        self.assertIn("vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0.5 -0.5 0.7071067811865476\n", text)
        self.assertIn("f 1//1 2//2 3//3\nf 2//4 4//5 3//6\n", text)

    def test_triangles_keep_their_corners_normals(self):
        # A quad whose corners each name their own normal, split in two.
        self.fixture("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                 "vn 0 0 1\nvn 0.1 0 1\nvn 0.1 0.1 1\nvn 0 0.1 1\n"
                                 "f 1//1 2//2 3//3 4//4\n")
        self.assertIn("xyzkit: split 1 polygon into triangles",
                      self.convert("--triangulate", "quad.obj", "tri.obj"))
        by_point = {}
        text = open(self.path("tri.obj")).read().splitlines()
        vn = [tuple(map(float, l.split()[1:])) for l in text if l.startswith("vn ")]
        corners = [c for l in text if l.startswith("f ") for c in l.split()[1:]]
        self.assertEqual(len(corners), 6)
        for c in corners:
            point, _, normal = c.split("/")
            by_point.setdefault(int(point), set()).add(vn[int(normal) - 1])
        self.assertEqual(by_point, {1: {(0, 0, 1)}, 2: {(0.1, 0, 1)}, 3: {(0.1, 0.1, 1)},
                                    4: {(0, 0.1, 1)}})


if __name__ == "__main__":
    unittest.main()
