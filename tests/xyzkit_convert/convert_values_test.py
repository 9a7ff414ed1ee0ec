"""xyzkit convert writes only what the output's reader reads back, end to
end: for each format one file of values the format cannot hold, refused
with the point's number, status 1 and no file left; and one of values
that are hard but held (-0, the smallest subnormal, the largest double,
a real colour that is no float), written so that Python's float() of the
output's text (or the bytes of a binary PLY) gives each value's bits.

XYZKIT names the built program."""

import math
import os
import struct
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]

# A PLY of float colours, one NaN: OFF, PLY and our set cannot hold it.
NAN_COLOUR_PLY = (
    "ply\nformat ascii 1.0\nelement vertex 3\n"
    "property float x\nproperty float y\nproperty float z\n"
    "property float red\nproperty float green\nproperty float blue\n"
    "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0 0.5 0.5 0.5\n1 0 0 nan 0.5 0.5\n0 1 0 0.5 0.5 0.5\n3 0 1 2\n")

# A real colour beyond 1: OBJ holds reals from 0 to 1.
BRIGHT_COFF = "COFF\n3 1 0\n0 0 0 0.5 0.5 0.5\n1 0 0 0.5 1.5 0.5\n0 1 0 0.5 0.5 0.5\n3 0 1 2\n"

# Double coordinates a float holds only as 0: STL holds floats.
TINY_OFF = "OFF\n3 1 0\n0 0 0\n1 5e-324 0\n0 1 0\n3 0 1 2\n"

# Values that are hard, and each held by every format but STL.
HARD_TEXT = ["-0", "5e-324", "1.7976931348623157e308",
             "-1.7976931348623157e308", "2.2250738585072014e-308", "0.1"]
HARD_COFF = ("COFF\n3 1 0\n"
             "-0 5e-324 1.7976931348623157e308 0.1 0.2 0.3\n"
             "-1.7976931348623157e308 2.2250738585072014e-308 0.1 0.5 0.25 1.0\n"
             "0 1 0 0.5 0.5 0.5\n3 0 1 2\n")
HARD_POINTS = [("-0", "5e-324", "1.7976931348623157e308"),
               ("-1.7976931348623157e308", "2.2250738585072014e-308", "0.1"),
               ("0", "1", "0")]
HARD_COLOURS = [("0.1", "0.2", "0.3"), ("0.5", "0.25", "1.0"), ("0.5", "0.5", "0.5")]


def bits(value):
    return struct.pack("<d", value)


class Values(unittest.TestCase):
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
        return subprocess.run([XYZKIT, "convert", *args], capture_output=True, text=True,
                              timeout=60)

    def expect_refused(self, name, text, out, reason, *options, named=None):
        source = self.fixture(name, text)
        before = sorted(os.listdir(self.work.name))
        run = self.convert(*options, source, self.path(out))
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stdout, "")
        self.assertTrue(run.stderr.endswith(
            f"xyzkit: cannot convert {self.path(named or out)}: {reason}\n"), run.stderr)
        self.assertEqual(sorted(os.listdir(self.work.name)), before)

    def test_off_refuses_a_nan_colour(self):
        self.expect_refused("nan.ply", NAN_COLOUR_PLY, "out.off",
                            "point 1 has a colour value that is not finite")

    def test_ascii_ply_refuses_a_nan_colour(self):
        self.expect_refused("nan.ply", NAN_COLOUR_PLY, "out.ply",
                            "point 1 has a colour value that is not finite", "--ascii")

    def test_binary_ply_refuses_a_nan_colour(self):
        self.expect_refused("nan.ply", NAN_COLOUR_PLY, "out.ply",
                            "point 1 has a colour value that is not finite")

    def test_obj_refuses_a_real_colour_beyond_1(self):
        self.expect_refused("bright.off", BRIGHT_COFF, "out.obj",
                            "point 1 has a colour value that is not a real from 0 to 1")

    def test_stl_refuses_a_coordinate_a_float_holds_as_0(self):
        self.expect_refused("tiny.off", TINY_OFF, "out.stl",
                            "point 1 has a coordinate that is too small for a float, "
                            "which holds it as 0")

    def test_gltf_refuses_a_coordinate_a_float_holds_as_0(self):
        self.expect_refused("tiny.off", TINY_OFF, "out.glb",
                            "point 1 has a coordinate that is too small for a float, "
                            "which holds it as 0")

    def test_our_set_refuses_a_nan_colour(self):
        self.expect_refused("nan.ply", NAN_COLOUR_PLY, "out",
                            "Point 1 has a colour that is NaN.", named="out.xyz")

    # ---- the hard values that are held ----

    def written(self, out, *options):
        source = self.fixture("hard.off", HARD_COFF)
        run = self.convert(*options, source, self.path(out))
        self.assertEqual(run.returncode, 0, run.stderr)
        return self.path(out)

    def assert_same_values(self, rows, expected):
        self.assertEqual(len(rows), len(expected))
        for row, want in zip(rows, expected):
            self.assertEqual([bits(float(v)) for v in row], [bits(float(v)) for v in want],
                             f"{row} for {want}")

    def text_lines(self, path, start, count):
        with open(path) as f:
            lines = f.read().splitlines()
        return [line.split() for line in lines[start:start + count]]

    def test_off_holds_the_hard_values(self):
        rows = self.text_lines(self.written("out.off"), 2, 3)
        self.assert_same_values([r[:3] for r in rows], HARD_POINTS)
        self.assert_same_values([r[3:] for r in rows], HARD_COLOURS)

    def test_ascii_ply_holds_the_hard_values_and_its_colours_as_doubles(self):
        path = self.written("out.ply", "--ascii")
        with open(path) as f:
            text = f.read()
        self.assertIn("property double red\nproperty double green\nproperty double blue\n", text)
        start = text.split("\n").index("end_header") + 1
        rows = self.text_lines(path, start, 3)
        self.assert_same_values([r[:3] for r in rows], HARD_POINTS)
        self.assert_same_values([r[3:] for r in rows], HARD_COLOURS)

    def test_binary_ply_holds_the_hard_values(self):
        with open(self.written("out.ply"), "rb") as f:
            data = f.read()
        body = data[data.index(b"end_header\n") + len(b"end_header\n"):]
        values = struct.unpack_from("<18d", body)
        for k in range(3):
            self.assertEqual([bits(v) for v in values[6 * k:6 * k + 3]],
                             [bits(float(v)) for v in HARD_POINTS[k]])
            self.assertEqual([bits(v) for v in values[6 * k + 3:6 * k + 6]],
                             [bits(float(v)) for v in HARD_COLOURS[k]])

    def test_obj_holds_the_hard_values(self):
        rows = self.text_lines(self.written("out.obj"), 0, 3)
        self.assertEqual([r[0] for r in rows], ["v"] * 3)
        self.assert_same_values([r[1:4] for r in rows], HARD_POINTS)
        self.assert_same_values([r[4:] for r in rows], HARD_COLOURS)

    def test_our_set_holds_the_hard_coordinates(self):
        # Our points file is read back by the library's reader: the set
        # converted again to OFF gives the texts' values.
        self.written("out")
        back = self.path("back.off")
        run = self.convert(self.path("out"), back)
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = self.text_lines(back, 2, 3)
        self.assert_same_values([r[:3] for r in rows], HARD_POINTS)
        # Colours as their nearest bytes.
        self.assertEqual([r[3:] for r in rows],
                         [[str(round(float(v) * 255 + 1e-9)) for v in c] for c in HARD_COLOURS])

    def test_stl_holds_the_hard_values_a_float_holds(self):
        source = self.fixture("floats.off", "OFF\n3 1 0\n-0 1e-40 3.4028234663852886e38\n"
                                            "1 0 0\n0 1 0\n3 0 1 2\n")
        out = self.path("out.stl")
        run = self.convert("--ascii", source, out)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out) as f:
            first = [line.split()[1:] for line in f if line.strip().startswith("vertex")][0]
        # -0 is written as it is; a float's value read back as a float.
        self.assertEqual(first[0], "-0")
        self.assertEqual([struct.pack("<f", float(v)) for v in first[1:]],
                         [struct.pack("<f", 1e-40), struct.pack("<f", 3.4028234663852886e38)])
        self.assertTrue(math.isfinite(float(first[2])))


if __name__ == "__main__":
    unittest.main()
