"""What xyzkit convert leaves out it names, with the count grouped by
thousands and why the output holds none of it; and an OUT that is IN
(the same file through a symbolic or a hard link too) is a usage error,
status 2, with the file left as it was, unless nothing would be left out.

XYZKIT names the built program."""

import os
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]


def rich_ply(points):
    """An ASCII PLY of points (a fan of triangles) with normals, texture
    coordinates and a property of their own, faces with flags and texture
    coordinates, and an element of materials."""
    head = ("ply\nformat ascii 1.0\n"
            f"element vertex {points}\n"
            "property float x\nproperty float y\nproperty float z\n"
            "property float nx\nproperty float ny\nproperty float nz\n"
            "property float u\nproperty float v\nproperty float confidence\n"
            f"element face {points - 2}\nproperty list uchar int vertex_indices\n"
            "property list uchar float texcoord\nproperty uchar flags\n"
            "element material 2\nproperty uchar r\nend_header\n")
    body = "".join(f"{k} {k % 7} 0 0 0 1 0.5 0.5 1\n" for k in range(points))
    body += "".join(f"3 0 {k + 1} {k + 2} 6 0 0 1 0 0 1 7\n" for k in range(points - 2))
    return head + body + "5\n6\n"


OBJ = ("mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
       "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\n"
       "usemtl red\nf 1/1/1 2/2/1 3/3/1\nusemtl blue\nf 2/2/2 4/1/2 3/3/2\n")

NOFF = "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n"

ALPHA_PLY = ("ply\nformat ascii 1.0\nelement vertex 3\n"
             "property float x\nproperty float y\nproperty float z\n"
             "property uchar red\nproperty uchar green\nproperty uchar blue\n"
             "property uchar alpha\nelement face 1\nproperty list uchar int vertex_indices\n"
             "end_header\n0 0 0 1 2 3 4\n1 0 0 5 6 7 8\n0 1 0 9 10 11 12\n3 0 1 2\n")

PLAIN_OFF = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"

SAME = "OUT is IN, which would be written again without what is dropped above: give another OUT"


class Work(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def path(self, name):
        return os.path.join(self.work.name, name)

    def fixture(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def convert(self, *args):
        run = subprocess.run([XYZKIT, "convert", *args], capture_output=True, text=True,
                             timeout=60, cwd=self.work.name)
        self.assertEqual(run.stdout, "")
        return run

    def bytes_of(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


class Named(Work):
    """Each kind left out, its count, and why."""

    def report(self, source, out, *options):
        run = self.convert(*options, source, out)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stderr

    def test_a_ply_names_its_normals_textures_properties_and_elements(self):
        self.fixture("rich.ply", rich_ply(1200))
        self.assertEqual(self.report("rich.ply", "out.off"),
                         "xyzkit: read rich.ply: 1200 points, 1198 faces, 0 lines\n"
                         "xyzkit: dropped the property confidence of 1,200 points: "
                         "OFF is written without them\n"
                         "xyzkit: dropped the texture coordinates of 1,200 points: "
                         "OFF is written without them\n"
                         "xyzkit: dropped the property flags of 1,198 faces: "
                         "OFF is written without them\n"
                         "xyzkit: dropped the texture coordinates of 1,198 faces: "
                         "OFF is written without them\n"
                         "xyzkit: dropped 2 material elements: OFF is written without them\n"
                         "xyzkit: wrote out.off: 1200 points, 1198 faces, 0 lines\n")

    def test_into_our_set_the_reason_is_the_sets(self):
        self.fixture("n.off", NOFF)
        self.assertEqual(self.report("n.off", "n"),
                         "xyzkit: read n.off: 3 points, 1 face, 0 lines\n"
                         "xyzkit: dropped the normals of 3 points: our set has no place for them\n"
                         "xyzkit: wrote n.xyz and n.xyzf: 3 points, 1 face, 0 lines\n")

    def test_an_obj_names_its_normals_textures_and_materials(self):
        self.fixture("box.obj", OBJ)
        self.assertEqual(self.report("box.obj", "out.ply"),
                         "xyzkit: read box.obj: 4 points, 2 faces, 0 lines\n"
                         "xyzkit: dropped the file's texture coordinates (3): "
                         "PLY is written without them\n"
                         "xyzkit: dropped the file's material uses (2): "
                         "PLY is written without them\n"
                         "xyzkit: dropped the file's material libraries (1): "
                         "PLY is written without them\n"
                         "xyzkit: wrote out.ply: 4 points, 2 faces, 0 lines\n")

    def test_one_element_is_it(self):
        text = rich_ply(3).replace("element material 2", "element material 1")
        self.fixture("one.ply", text[:-len("6\n")])
        self.assertIn("xyzkit: dropped 1 material element: our set has no place for it\n",
                      self.report("one.ply", "one"))

    def test_obj_drops_the_alpha_and_says_so(self):
        self.fixture("alpha.ply", ALPHA_PLY)
        self.assertEqual(self.report("alpha.ply", "out.obj"),
                         "xyzkit: read alpha.ply: 3 points, 1 face, 0 lines, with colours\n"
                         "xyzkit: dropped the alpha of the colours of 3 points: OBJ holds red, "
                         "green and blue\n"
                         "xyzkit: wrote out.obj: 3 points, 1 face, 0 lines\n")


class InPlace(Work):
    """OUT that is IN."""

    def expect_usage_error(self, source, out, *options):
        files = sorted(os.listdir(self.work.name))
        regular = [name for name in files if os.path.isfile(self.path(name))]
        before = {name: self.bytes_of(name) for name in regular}
        run = self.convert(*options, source, out)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertTrue(run.stderr.endswith(f"xyzkit: cannot convert {out}: {SAME}\n"),
                        run.stderr)
        self.assertIn("xyzkit: dropped ", run.stderr)
        self.assertEqual(sorted(os.listdir(self.work.name)), files)
        self.assertEqual({name: self.bytes_of(name) for name in regular}, before)

    def test_the_same_name(self):
        self.fixture("a.ply", rich_ply(4))
        self.expect_usage_error("a.ply", "a.ply")

    def test_the_same_name_as_text(self):
        self.fixture("a.ply", rich_ply(4))
        self.expect_usage_error("a.ply", "a.ply", "--ascii")

    def test_out_through_a_symbolic_link(self):
        self.fixture("a.ply", rich_ply(4))
        os.symlink("a.ply", self.path("link.ply"))
        self.expect_usage_error("a.ply", "link.ply")

    def test_in_through_a_symbolic_link(self):
        self.fixture("a.ply", rich_ply(4))
        os.symlink("a.ply", self.path("link.ply"))
        self.expect_usage_error("link.ply", "a.ply")

    def test_a_hard_link(self):
        self.fixture("a.ply", rich_ply(4))
        os.link(self.path("a.ply"), self.path("b.ply"))
        self.expect_usage_error("a.ply", "b.ply")

    def test_another_folder_s_name(self):
        self.fixture("a.ply", rich_ply(4))
        os.mkdir(self.path("sub"))
        self.expect_usage_error("a.ply", "sub/../a.ply")

    def test_an_obj_of_normals(self):
        self.fixture("box.obj", OBJ)
        self.expect_usage_error("box.obj", "box.obj")

    def test_the_point_file_of_our_set(self):
        # Our set's point file is a link to the source: the set would
        # replace it without the normals.
        self.fixture("n.off", NOFF)
        os.link(self.path("n.off"), self.path("s.xyz"))
        self.expect_usage_error("n.off", "s")

    def test_nothing_left_out_is_written_in_place(self):
        self.fixture("plain.off", PLAIN_OFF)
        run = self.convert("plain.off", "plain.ply")
        self.assertEqual(run.returncode, 0, run.stderr)
        before = self.bytes_of("plain.ply")
        os.symlink("plain.ply", self.path("link.ply"))
        run = self.convert("plain.ply", "link.ply")
        self.assertEqual((run.returncode, run.stderr),
                         (0, "xyzkit: read plain.ply: 3 points, 1 face, 0 lines\n"
                             "xyzkit: wrote link.ply: 3 points, 1 face, 0 lines\n"))
        self.assertTrue(os.path.islink(self.path("link.ply")))
        self.assertEqual(self.bytes_of("plain.ply"), before)
        self.assertEqual(sorted(os.listdir(self.work.name)),
                         ["link.ply", "plain.off", "plain.ply"])

    def test_our_set_into_itself(self):
        self.fixture("plain.off", PLAIN_OFF)
        self.assertEqual(self.convert("plain.off", "s").returncode, 0)
        before = (self.bytes_of("s.xyz"), self.bytes_of("s.xyzf"))
        run = self.convert("s", "s.xyz")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual((self.bytes_of("s.xyz"), self.bytes_of("s.xyzf")), before)


if __name__ == "__main__":
    unittest.main()
