"""xyzkit convert's report says what happened, end to end: a PLY face
element whose corner list is unusable is one dropped element (not also
faces of too few corners), and --max-count holds for every input, our set
included, with one wording.  XYZKIT names the built program, REPO the
source tree."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]
SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")

VERTICES = "0 0 0\n1 0 0\n0 1 2\n"


def ascii_ply(face_list):
    return ("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 2\nproperty %s\nend_header\n" % face_list
            + VERTICES + "3 0 1 2\n3 0 2 1\n").encode()


def binary_ply(face_list, corner_format):
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
              "property float y\nproperty float z\nelement face 2\nproperty %s\nend_header\n"
              % face_list).encode()
    points = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 2)
    face = struct.pack("<B", 3) + struct.pack("<3" + corner_format, 0, 1, 2)
    return header + points + face + face


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-reports-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def convert(self, *args):
        done = subprocess.run([XYZKIT, "convert"] + list(args), cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=120)
        return done.returncode, done.stdout, done.stderr


class UnusableCornerLists(Folder):
    # The face element's one list, and the bytes of the file.
    CASES = [
        ("misnamed list", ascii_ply("list uchar int vertex_index_typo")),
        ("list of reals", ascii_ply("list uint8 double vertex_indices")),
        ("misnamed binary list", binary_ply("list uchar int vertex_index_typo", "i")),
        ("binary list of reals", binary_ply("list uint8 double vertex_indices", "d")),
    ]

    def test_the_element_is_dropped_once_and_nothing_else_is_said(self):
        for name, data in self.CASES:
            with self.subTest(name=name):
                with open(self.path("m.ply"), "wb") as out:
                    out.write(data)
                self.assertEqual(self.convert("m.ply", "m.off"), (0, "", (
                    "xyzkit: read m.ply: 3 points, 0 faces, 0 lines\n"
                    "xyzkit: dropped 2 faces: the file's face element has no usable list of corners\n"
                    "xyzkit: wrote m.off: 3 points, 0 faces, 0 lines\n")))

    def test_faces_of_too_few_corners_in_a_usable_list_are_still_told(self):
        data = ascii_ply("list uchar int vertex_indices").replace(b"3 0 2 1\n", b"2 0 2\n")
        with open(self.path("m.ply"), "wb") as out:
            out.write(data)
        self.assertEqual(self.convert("m.ply", "m.off"), (0, "", (
            "xyzkit: read m.ply: 3 points, 1 face, 0 lines\n"
            "xyzkit: dropped the file's faces of fewer than 3 corners (1)\n"
            "xyzkit: wrote m.off: 3 points, 1 face, 0 lines\n")))


class MaxCount(Folder):
    """The cube of the samples (8 points, 24 references) as every input."""

    def setUp(self):
        super().setUp()
        for name in ["cube.off", "cube.ply", "cube.obj", "cube.stl"]:
            status, _, err = self.convert(os.path.join(SAMPLES, "cube"), name)
            self.assertEqual(status, 0, err)
        for suffix in [".xyz", ".xyzf"]:
            shutil.copy(os.path.join(SAMPLES, "cube" + suffix), self.path("set" + suffix))

    def test_too_many_points_is_refused_for_every_input(self):
        # STL's triangles join into 8 points as well.
        for source in ["set", "set.xyz", "cube.off", "cube.ply", "cube.obj", "cube.stl"]:
            with self.subTest(source=source):
                if os.path.exists(self.path("out.ply")):
                    os.remove(self.path("out.ply"))
                self.assertEqual(self.convert("--max-count", "5", source, "out.ply"), (
                    1, "", "xyzkit: cannot convert %s: more points than 5\n" % source))
                self.assertFalse(os.path.exists(self.path("out.ply")))

    def test_too_many_references_is_refused_for_our_set(self):
        self.assertEqual(self.convert("--max-count", "10", "set", "out.off"), (
            1, "", "xyzkit: cannot convert set: more references than 10\n"))
        self.assertFalse(os.path.exists(self.path("out.off")))

    def test_a_set_within_the_count_is_written(self):
        status, _, err = self.convert("--max-count", "24", "set", "out.off")
        self.assertEqual((status, err.splitlines()[-1]),
                         (0, "xyzkit: wrote out.off: 8 points, 6 faces, 0 lines"))


if __name__ == "__main__":
    unittest.main()
