"""The colour columns of our points file end to end: what info and print
show of them, what convert writes and reads back, and the files that hold
none (no saying line, x y z nx ny nz normals).  The oracle of a written
file is Python's own reading of its words."""

import json
import os
import shutil
import tempfile
import unittest

from xyzkit_run import xyzkit

COLOURED = ("# x y z red green blue\n"
            "0 0 0 255 0 0\n"
            "1 0 0 0 255 0\n"
            "0 1 0 0 0 255\n"
            "0 0 1 9 10 11\n")
# The usual scanner text: no line says what the columns are.
SCANNED = "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n0 0 1 9 10 11\n"
NORMALS = ("# x y z nx ny nz\n"
           "0 0 0 0 0 1\n"
           "1 0 0 0 0 1\n"
           "0 1 0 0 0 1\n"
           "0 0 1 0.6 0 0.8\n")
FACES = "0 1 2\n0 1 3\n0 2 3\n1 2 3\n"

INFO_HEAD = ("p:\n"
             "  points: 4 in p.xyz\n"
             "  minimum: 0  0  0\n"
             "  maximum: 1  1  1\n"
             "  range: 1  1  1\n")
INFO_TAIL = ("  repeated points: 0\n"
             "  faces: 4 in p.xyzf, 12 references, 0-based\n"
             "  faces with fewer than three corners: 0\n"
             "  points no face refers to: 0\n"
             "  meshspin: shows the set\n")


def colours_lines(how):
    return ("  colours: red, green, blue in columns 4 to 6, as %s says\n"
            "  colour minimum: 0  0  0\n"
            "  colour maximum: 255  255  255\n" % how)


def words_of(text):
    """The numbers of each data line, as Python reads them."""
    return [[float(w) for w in line.split()] for line in text.splitlines()
            if line.strip() and not line.startswith("#")]


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-colours-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w", encoding="utf-8") as out:
            out.write(text)

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="utf-8") as f:
            return f.read()

    def run_here(self, *args):
        done = xyzkit(*args, cwd=self.folder)
        return done.returncode, done.stdout, done.stderr


class InfoAndPrint(Folder):
    def test_info_text(self):
        # (points file, options, the lines about colours)
        cases = [
            ("said", COLOURED, [], colours_lines("the first comment line")),
            ("said, in any case", COLOURED, ["--columns", "XyzRgb"], colours_lines("--columns")),
            ("scanned, told", SCANNED, ["--columns", "xyzrgb"], colours_lines("--columns")),
            ("scanned, not told", SCANNED, [], ""),
            ("said, but xyz asked for", COLOURED, ["--columns", "xyz"], ""),
            ("normals", NORMALS, [], ""),
            ("normals told as colours", NORMALS, ["--columns", "xyzrgb"],
             "  colours: not read at p.xyz line 5: "
             "The red value 0.59999999999999998 is not an integer from 0 to 255.\n"),
            ("a colour above 255", COLOURED.replace("9 10 11", "9 10 256"), [],
             "  colours: not read at p.xyz line 5: "
             "The blue value 256 is not an integer from 0 to 255.\n"),
        ]
        self.write("p.xyzf", FACES)
        for what, points, options, lines in cases:
            with self.subTest(what):
                self.write("p.xyz", points)
                # The viewers draw the points either way: status 0.
                self.assertEqual(self.run_here("info", *options, "p"),
                                 (0, INFO_HEAD + lines + INFO_TAIL, ""))

    def test_info_json(self):
        self.write("p.xyzf", FACES)
        for points, options, expected in [
                (COLOURED, [], {"said_by": "comment line", "read": True,
                                "minimum": [0, 0, 0], "maximum": [255, 255, 255]}),
                (SCANNED, ["--columns", "xyzrgb"],
                 {"said_by": "--columns", "read": True,
                  "minimum": [0, 0, 0], "maximum": [255, 255, 255]}),
                (COLOURED.replace("0 0 1 9 10 11", "0 0 1 9 10"), [],
                 {"said_by": "comment line", "read": False, "line": 5,
                  "explanation": "The line does not hold six numbers: "
                                 "x, y, z, red, green and blue."}),
                (NORMALS, [], None)]:
            with self.subTest(points=points, options=options):
                self.write("p.xyz", points)
                status, out, err = self.run_here("info", "--json", *options, "p")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(json.loads(out)["points"].get("colours"), expected)

    def test_print_puts_the_colours_after_each_point(self):
        self.write("p.xyz", COLOURED)
        self.write("p.xyzl", "0 1\n")
        expected_points = ("\n  Number of points = 4\n"
                           "\n"
                           "         0           0           0  255   0   0\n"
                           "         1           0           0    0 255   0\n"
                           "         0           1           0    0   0 255\n"
                           "         0           0           1    9  10  11\n")
        status, out, err = self.run_here("print", "p")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith(expected_points + "\n  Number of points     = 4\n"), out)
        status, out, err = self.run_here("print", "--columns", "xyz", "p")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("\n  Number of points = 4\n\n"
                                       "         0           0           0\n"), out)
        self.write("p.xyz", COLOURED.replace("255 0 0", "255 0 -3"))
        self.assertEqual(self.run_here("print", "p"), (
            1, "", "xyzkit: cannot read p.xyz line 2: "
                   "The blue value -3 is not an integer from 0 to 255.\n"))


class Convert(Folder):
    def test_our_set_keeps_its_colours(self):
        self.write("p.xyz", COLOURED)
        self.write("p.xyzf", FACES)
        status, out, err = self.run_here("convert", "p", "q")
        self.assertEqual((status, out), (0, ""))
        self.assertEqual(err, "xyzkit: read p: 4 points, 4 faces, 0 lines, with colours\n"
                              "xyzkit: wrote q.xyz and q.xyzf: 4 points, 4 faces, 0 lines\n")
        self.assertEqual(self.read("q.xyz"), COLOURED)
        self.assertEqual(self.read("q.xyzf"), FACES)

    def test_scanned_text_told_gets_the_line(self):
        self.write("s.xyz", SCANNED)
        status, _, err = self.run_here("convert", "--columns", "xyzrgb", "s.xyz", "t.xyz")
        self.assertEqual(status, 0, err)
        self.assertEqual(self.read("t.xyz"), COLOURED)
        # Untold, the same text is points alone.
        status, _, err = self.run_here("convert", "s.xyz", "u.xyz")
        self.assertEqual(status, 0, err)
        self.assertEqual(words_of(self.read("u.xyz")), [row[:3] for row in words_of(SCANNED)])

    def test_normals_are_never_colours(self):
        self.write("n.xyz", NORMALS)
        status, _, err = self.run_here("convert", "n", "m")
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "xyzkit: read n: 4 points, 0 faces, 0 lines\n"
                              "xyzkit: wrote m.xyz: 4 points, 0 faces, 0 lines\n")
        self.assertEqual(self.read("m.xyz"), "0 0 0\n1 0 0\n0 1 0\n0 0 1\n")
        status, _, err = self.run_here("convert", "--columns", "xyzrgb", "n", "m2")
        self.assertEqual((status, os.path.exists(os.path.join(self.folder, "m2.xyz"))), (1, False))
        self.assertEqual(err, "xyzkit: cannot convert n.xyz: line 5: "
                              "The red value 0.59999999999999998 is not an integer from 0 to 255.\n")

    def test_a_large_set_has_one_line_of_columns_and_reads_back(self):
        # More points than a piece of the parallel writer holds.
        n = 20000
        rows = [(k * 0.5, -k, k % 7, k % 256, (k * 7) % 256, 255 - k % 256) for k in range(n)]
        self.write("big.xyz", "# x y z red green blue\n"
                   + "".join("%r %d %d %d %d %d\n" % row for row in rows))
        status, _, err = self.run_here("convert", "big", "copy")
        self.assertEqual(status, 0, err)
        text = self.read("copy.xyz")
        self.assertEqual(text.count("#"), 1)
        self.assertTrue(text.startswith("# x y z red green blue\n"))
        self.assertEqual(words_of(text), [[float(v) for v in row] for row in rows])
        # Read back: the written file is coloured again.
        status, _, err = self.run_here("convert", "copy", "again")
        self.assertEqual((status, self.read("again.xyz")), (0, text), err)

    def test_other_formats_say_the_colours_are_dropped(self):
        self.write("p.xyz", COLOURED)
        self.write("p.xyzf", FACES)
        status, _, err = self.run_here("convert", "p", "p.stl")
        self.assertEqual(status, 0, err)
        self.assertIn("xyzkit: dropped the colours of 4 points: STL is written without them\n",
                      err)
        # OFF, PLY and OBJ keep them.
        for ext in ("off", "ply", "obj"):
            status, _, err = self.run_here("convert", "p", "p." + ext)
            self.assertEqual(status, 0, err)
            self.assertNotIn("dropped the colours", err)


class View(Folder):
    def test_colours_that_do_not_read_are_refused_before_a_viewer_starts(self):
        self.write("n.xyz", NORMALS)
        # A display that is never reached: the conversion is refused first.
        done = xyzkit("view", "--columns", "xyzrgb", "n", cwd=self.folder,
                      env={"DISPLAY": ":h19b-none"})
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertEqual(done.stderr, "xyzkit: cannot convert n.xyz: line 5: "
                                      "The red value 0.59999999999999998 is not an integer "
                                      "from 0 to 255.\n")


class Render(Folder):
    def test_colours_that_do_not_read_are_refused_by_line(self):
        self.write("p.xyz", COLOURED.replace("1 0 0 0 255 0", "1 0 0 0 255"))
        self.write("p.xyzf", FACES)
        self.assertEqual(self.run_here("render", "p", "p.png"), (
            1, "", "xyzkit: cannot render p.xyz: line 3: "
                   "The line does not hold six numbers: x, y, z, red, green and blue.\n"))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "p.png")))
        status, _, err = self.run_here("render", "--columns", "xyz", "p", "p.png")
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
