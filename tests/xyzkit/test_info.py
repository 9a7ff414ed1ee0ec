"""xyzkit info and xyzkit print end to end with no X display: the exact
text, every refusal with its file and line, every warning, the JSON
document, the exit statuses and the printers' output."""

import json
import os
import shutil
import tempfile
import unittest

from xyzkit_run import xyzkit

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")

TETRA_XYZ = "# a tetrahedron\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
TETRA_XYZF = "1 3 2\n1 2 4\n2 3 4\n1 4 3\n"
TETRA_XYZL = "1 2 3 1 4 2\n3 4\n"


def refusal(program, place, title, explanation):
    """The lines info ends a refused set's text with."""
    return "  %s: refuses the set at %s:\n    %s - Fatal error!\n      %s\n" % (
        program, place, title, explanation)


class Folder(unittest.TestCase):
    """Each test gets a private folder, where info runs."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-info-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def write(self, files, prefix="p"):
        for suffix, text in files.items():
            path = os.path.join(self.folder, prefix + suffix)
            if text is None:
                os.mkdir(path)
                continue
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)

    def run_here(self, *args):
        done = xyzkit(*args, cwd=self.folder)
        return done.returncode, done.stdout, done.stderr


class InfoText(Folder):
    def test_samples(self):
        done = xyzkit("info", "cube", "knot", cwd=SAMPLES)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout, "cube:\n"
                              "  points: 8 in cube.xyz\n"
                              "  minimum: -1  -1  -1\n"
                              "  maximum: 1  1  1\n"
                              "  range: 2  2  2\n"
                              "  repeated points: 0\n"
                              "  faces: 6 in cube.xyzf, 24 references, 1-based\n"
                              "  faces with fewer than three corners: 0\n"
                              "  points no face refers to: 0\n"
                              "  meshspin: shows the set\n"
                              "\n"
                              "knot:\n"
                              "  points: 90 in knot.xyz\n"
                              "  minimum: -2.73219  -3  -0.994522\n"
                              "  maximum: 2.73219  2.06082  0.994522\n"
                              "  range: 5.46438  5.06082  1.98904\n"
                              "  repeated points: 0\n"
                              "  lines: 1 in knot.xyzl, 91 references, 1-based\n"
                              "  lines with fewer than two points: 0\n"
                              "  points no line refers to: 0\n"
                              "  wirespin: shows the set\n")

    def test_the_readmes_example_is_the_output(self):
        repo = os.environ.get("REPO", ".")
        with open(os.path.join(repo, "README.md"), encoding="utf-8") as readme:
            text = readme.read()
        start = text.index("```\nsamples/cube:\n") + len("```\n")
        example = text[start:text.index("```", start)]
        done = xyzkit("info", "samples/cube", cwd=repo)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, example, ""))

    def test_both_index_files_short_items_unreferenced_and_repeated_points(self):
        # Point 4 is point 0 again (-0 counts as 0); face 1 and line 1 are
        # too short; no face names point 4, no line points 2 and 4.
        self.write({".xyz": "0 0 0\n2 0 0\n0 2 0\n0 0 2\n-0 0 0\n",
                    ".xyzf": "0 1 2\n0 1\n1 2 3\n",
                    ".xyzl": "# lines\n0 1\n3\n"}, prefix="odd")
        self.assertEqual(self.run_here("info", "odd"), (0, "odd:\n"
                         "  points: 5 in odd.xyz\n"
                         "  minimum: 0  0  0\n"
                         "  maximum: 2  2  2\n"
                         "  range: 2  2  2\n"
                         "  repeated points: 1, first point 4 (as point 0)\n"
                         "  faces: 3 in odd.xyzf, 8 references, 0-based\n"
                         "  faces with fewer than three corners: 1, first face 1\n"
                         "  points no face refers to: 1, first point 4\n"
                         "  lines: 2 in odd.xyzl, 3 references, 0-based\n"
                         "  lines with fewer than two points: 1, first line 1\n"
                         "  points no line refers to: 2, first point 2\n"
                         "  meshspin: shows the set\n"
                         "  wirespin: shows the set\n", ""))

    def test_repeats_nan_never_equal_infinity_equal(self):
        # 0e400 is 0 times an infinite power of ten: not a number.
        self.write({".xyz": "1 2 3\n0e400 1 1\n0e400 1 1\n1e400 5 5\n1e401 5 5\n1 2 3\n",
                    ".xyzl": "1 2\n"})
        status, out, err = self.run_here("info", "p")
        self.assertEqual((status, err), (1, ""))
        self.assertIn("  repeated points: 2, first point 4 (as point 3)\n", out)

    def test_one_viewer_chosen(self):
        self.write({".xyz": TETRA_XYZ, ".xyzf": TETRA_XYZF, ".xyzl": "1 2\n"})
        for option, shown, hidden in [("--faces", "meshspin", "wirespin"),
                                      ("--lines", "wirespin", "meshspin")]:
            with self.subTest(option=option):
                status, out, err = self.run_here("info", option, "p")
                self.assertEqual((status, err), (0, ""))
                self.assertIn("  %s: shows the set\n" % shown, out)
                self.assertNotIn(hidden, out)

    def test_prefix_starting_with_a_dash_after_double_dash(self):
        self.write({".xyz": TETRA_XYZ, ".xyzl": TETRA_XYZL}, prefix="-t")
        status, out, err = self.run_here("info", "--", "-t")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("-t:\n  points: 4 in -t.xyz\n"), out)
        self.assertTrue(out.endswith("  lines: 2 in -t.xyzl, 8 references, 1-based\n"
                                     "  lines with fewer than two points: 0\n"
                                     "  points no line refers to: 0\n"
                                     "  wirespin: shows the set\n"), out)

    def test_several_prefixes_status_is_the_worst(self):
        self.write({".xyz": TETRA_XYZ, ".xyzf": TETRA_XYZF}, prefix="good")
        self.write({".xyz": TETRA_XYZ, ".xyzf": "1 2 9\n"}, prefix="bad")
        status, out, err = self.run_here("info", "good", "bad", "good")
        self.assertEqual((status, err), (1, ""))
        blocks = out.split("\n\n")
        self.assertEqual([b.split("\n")[0] for b in blocks], ["good:", "bad:", "good:"])
        self.assertEqual(blocks[0] + "\n", blocks[2])
        self.assertTrue((blocks[1] + "\n").endswith(refusal(
            "meshspin", "bad.xyzf line 1", "MESHSPIN", "Face 0 refers to point 9, outside 0 to 3.")))


class Refusals(Folder):
    # files, info arguments, the end of the text.  Comments and blank lines
    # come first so that a line number is no data line's index.
    CASES = [
        ("no point file", {".xyzf": TETRA_XYZF}, [],
         refusal("meshspin", "p.xyz", "XYZ_HEADER_READ", 'Cannot open the input file "p.xyz".')),
        ("point file is a folder", {".xyz": None, ".xyzl": TETRA_XYZL}, [],
         refusal("wirespin", "p.xyz", "XYZ_HEADER_READ", 'Cannot read the input file "p.xyz".')),
        ("point line does not scan", {".xyz": "# c\n\n0 0 0\n1 x 0\n", ".xyzf": TETRA_XYZF}, [],
         refusal("meshspin", "p.xyz line 4", "XYZ_DATA_READ",
                 "S_TO_R8VEC returned error flag.")),
        ("no points", {".xyz": "# nothing\n", ".xyzl": TETRA_XYZL}, [],
         refusal("wirespin", "p.xyz", "WIRESPIN", "The point file holds no points.")),
        ("flat", {".xyz": "1 2 3\n4 2 5\n", ".xyzf": TETRA_XYZF}, [],
         refusal("meshspin", "p.xyz", "MESHSPIN", "The Y data range is 0.")),
        ("infinite coordinate", {".xyz": "# c\n0 0 0\n1 1 1\n2 1e400 0\n", ".xyzl": "1 2\n"}, [],
         refusal("wirespin", "p.xyz line 4", "WIRESPIN",
                 "The Y coordinate of point 2 is not finite.")),
        ("centre overflows", {".xyz": "1e308 1 1\n15e307 2 2\n", ".xyzl": "1 2\n"}, [],
         refusal("wirespin", "p.xyz", "WIRESPIN", "The X data centre is not finite.")),
        ("scale overflows", {".xyz": "-1e308 1 1\n15e307 2 2\n", ".xyzf": "1 2\n"}, [],
         refusal("meshspin", "p.xyz", "MESHSPIN", "The data scale is not finite.")),
        ("no face file", {".xyz": TETRA_XYZ}, ["--faces"],
         refusal("meshspin", "p.xyzf", "XYZF_HEADER_READ", 'Cannot open the input file "p.xyzf".')),
        ("line file is a folder", {".xyz": TETRA_XYZ, ".xyzl": None}, [],
         refusal("wirespin", "p.xyzl", "XYZL_HEADER_READ", 'Cannot read the input file "p.xyzl".')),
        ("face line does not scan", {".xyz": TETRA_XYZ, ".xyzf": "# c\n1 2 3\n\n1 2\t3\n"}, [],
         refusal("meshspin", "p.xyzf line 4", "XYZF_DATA_READ", "Error from S_TO_I4VEC.")),
        ("line word does not scan", {".xyz": TETRA_XYZ, ".xyzl": "1 2\n3x 4\n"}, [],
         refusal("wirespin", "p.xyzl line 2", "XYZL_DATA_READ", "Error from S_TO_I4VEC.")),
        ("face reference outside", {".xyz": TETRA_XYZ, ".xyzf": "# c\n1 2 3\n\n1 2 5\n"}, [],
         refusal("meshspin", "p.xyzf line 4", "MESHSPIN",
                 "Face 1 refers to point 5, outside 0 to 3.")),
        ("line reference below 0", {".xyz": TETRA_XYZ, ".xyzl": "1 2\n1-2 3\n"}, [],
         refusal("wirespin", "p.xyzl line 2", "WIRESPIN",
                 "Line 1 refers to point -2, outside 0 to 3.")),
    ]

    def test_each_refusal_with_its_file_and_line(self):
        for name, files, options, ending in self.CASES:
            with self.subTest(name=name):
                self.setUp()
                self.write(files)
                status, out, err = self.run_here("info", *options, "p")
                self.assertEqual((status, err), (1, ""))
                self.assertTrue(out.endswith(ending), out)

    def test_neither_index_file_both_viewers_refuse(self):
        self.write({".xyz": TETRA_XYZ})
        self.assertEqual(self.run_here("info", "p"), (1, "p:\n"
                         "  points: 4 in p.xyz\n"
                         "  minimum: 0  0  0\n"
                         "  maximum: 1  1  1\n"
                         "  range: 1  1  1\n"
                         "  repeated points: 0\n"
                         "  faces: not read from p.xyzf\n"
                         "  lines: not read from p.xyzl\n"
                         + refusal("meshspin", "p.xyzf", "XYZF_HEADER_READ",
                                   'Cannot open the input file "p.xyzf".')
                         + refusal("wirespin", "p.xyzl", "XYZL_HEADER_READ",
                                   'Cannot open the input file "p.xyzl".'), ""))

    def test_one_viewer_shows_the_other_refuses(self):
        self.write({".xyz": TETRA_XYZ, ".xyzf": "1 2 7\n", ".xyzl": TETRA_XYZL})
        status, out, err = self.run_here("info", "p")
        self.assertEqual((status, err), (1, ""))
        self.assertTrue(out.endswith(
            refusal("meshspin", "p.xyzf line 1", "MESHSPIN",
                    "Face 0 refers to point 7, outside 0 to 3.")
            + "  wirespin: shows the set\n"), out)


class Warnings(Folder):
    # A point line (after "0 0 0" and "1 1 1") or an index line (after
    # "1 2 3"), and the warning on it, at line 3 or 2.
    POINT_CASES = [
        (". 1 2", '"." has no digits and reads as 0; the line reads as 0 1 2'),
        ("E5 1 2", '"E5" has no digits and reads as 0; the line reads as 0 1 2'),
        ("1,,3 4", '"1,,3" has an empty field between separators, which is skipped;'
                   ' the line reads as 1 3 4'),
        ("0.1.2 3", '"0.1.2" reads as two numbers; the line reads as 0.1 0.2 3'),
        ("1-2 3", '"1-2" reads as two numbers; the line reads as 1 -2 3'),
        ("1 - 2 3", '"- 2" has its sign apart from its digits; the line reads as 1 -2 3'),
        ("1.7e308 0 0", '"1.7e308" reads as a value that is not finite;'
                        ' the line reads as inf 0 0'),
    ]
    INDEX_CASES = [
        ("1 2 3,4", '"3,4" is not an integer as a whole; the line reads as 1 2 3'),
        ("1+2 3", '"1+2" is not an integer as a whole; the line reads as 1 2'),
        ("1-2 3", '"1-2" is not an integer as a whole; the line reads as 1 -2'),
        ("1 2 3x", '"3x" is not an integer as a whole; the line reads as 1 2 3'),
        ("1 2 3#c", '"3#c" is not an integer as a whole; the line reads as 1 2 3'),
        ("1 2 3\x00x", '"3\\x00x" is not an integer as a whole; the line reads as 1 2 3'),
    ]

    def test_point_file_warnings(self):
        for line, warning in self.POINT_CASES:
            with self.subTest(line=line):
                self.setUp()
                self.write({".xyz": "0 0 0\n1 1 1\n%s\n" % line, ".xyzl": "1 2\n"})
                status, out, err = self.run_here("info", "p")
                self.assertEqual(err, "")
                warnings = [w for w in out.split("\n") if "warning" in w]
                self.assertEqual(warnings, ["  warning: p.xyz line 3: " + warning])
                # A warning alone changes no status; an infinity is refused.
                self.assertEqual(status, 1 if "inf" in warning else 0)

    def test_index_file_warnings(self):
        for kind, suffix in [("faces", ".xyzf"), ("lines", ".xyzl")]:
            for line, warning in self.INDEX_CASES:
                with self.subTest(kind=kind, line=line):
                    self.setUp()
                    self.write({".xyz": TETRA_XYZ, suffix: "1 2 3\n%s\n" % line})
                    status, out, err = self.run_here("info", "p")
                    self.assertEqual(err, "")
                    warnings = [w for w in out.split("\n") if "warning" in w]
                    self.assertEqual(warnings, ["  warning: p%s line 2: %s" % (suffix, warning)])
                    self.assertEqual(status, 1 if "-2" in warning else 0)

    def test_several_on_a_line_and_the_count_past_twenty(self):
        lines = "".join("0.1.2 3\n" for _ in range(25))
        self.write({".xyz": "0 0 0\n1e5e3 1\n" + lines, ".xyzl": "1 2\n"})
        status, out, err = self.run_here("info", "p")
        self.assertEqual((status, err), (0, ""))
        warnings = [w for w in out.split("\n") if "warning" in w]
        self.assertEqual(warnings[:3], [
            '  warning: p.xyz line 2: "1e5e3" reads as two numbers; the line reads as 100000 0 1',
            '  warning: p.xyz line 2: "e3" has no digits and reads as 0;'
            ' the line reads as 100000 0 1',
            '  warning: p.xyz line 3: "0.1.2" reads as two numbers; the line reads as 0.1 0.2 3'])
        self.assertEqual(len(warnings), 21)
        self.assertEqual(warnings[-1], "  warnings: 27 in p.xyz, the first 20 shown")

    def test_a_long_line_is_cut_after_sixteen_values(self):
        self.write({".xyz": TETRA_XYZ, ".xyzl": " ".join(["1"] * 19) + " 2+3\n"})
        status, out, err = self.run_here("info", "p")
        self.assertIn('  warning: p.xyzl line 1: "2+3" is not an integer as a whole;'
                      ' the line reads as ' + " ".join(["1"] * 16) + " ...\n", out)


class Json(Folder):
    def info_json(self, *prefixes):
        status, out, err = self.run_here("info", "--json", *prefixes)
        self.assertEqual(err, "")
        self.assertTrue(out.endswith("}\n") or out.endswith("]\n"))
        return status, json.loads(out)

    def test_one_prefix_is_an_object_with_every_field(self):
        self.write({".xyz": "0 0 0\n2 0 0\n0 2 0\n0 0 2\n-0 0 0\n",
                    ".xyzf": "0 1 2\n0 1\n1 2 3\n", ".xyzl": "0 1\n1 2,3\n"})
        status, doc = self.info_json("p")
        self.assertEqual(status, 0)
        self.assertEqual(doc, {
            "prefix": "p",
            "points": {"file": "p.xyz", "read": True, "count": 5,
                       "minimum": [0, 0, 0], "maximum": [2, 2, 2], "range": [2, 2, 2],
                       "repeated": 1, "first_repeated": 4, "first_repeated_same_as": 0,
                       "warnings": [], "warnings_total": 0},
            "faces": {"file": "p.xyzf", "read": True, "count": 3, "references": 8, "based": 0,
                      "short": 1, "first_short": 1, "unreferenced": 1, "first_unreferenced": 4,
                      "warnings": [], "warnings_total": 0},
            "lines": {"file": "p.xyzl", "read": True, "count": 2, "references": 4, "based": 0,
                      "short": 0, "first_short": None, "unreferenced": 2,
                      "first_unreferenced": 3,
                      "warnings": [{"file": "p.xyzl", "line": 2, "kind": "reference_not_whole",
                                    "text": "2,3", "read_as": [1, 2], "read_as_cut": False}],
                      "warnings_total": 1},
            "viewers": [{"viewer": "meshspin", "shows": True},
                        {"viewer": "wirespin", "shows": True}],
            "status": 0})

    def test_not_finite_values_are_null_with_their_kind(self):
        self.write({".xyz": "0 0 0\n1 1 1\n1e400 -1e400 0e400\n", ".xyzl": "1 2\n"})
        status, doc = self.info_json("p")
        self.assertEqual(status, 1)
        points = doc["points"]
        # Only a smaller (larger) value replaces a bound: a not-a-number never.
        self.assertEqual((points["minimum"], points["minimum_kind"]),
                         ([0, None, 0], ["number", "-inf", "number"]))
        self.assertEqual((points["maximum"], points["maximum_kind"]),
                         ([None, 1, 1], ["inf", "number", "number"]))
        self.assertEqual((points["range"], points["range_kind"]),
                         ([None, None, 1], ["inf", "inf", "number"]))
        warnings = points["warnings"]
        self.assertEqual([(w["kind"], w["text"], w["line"]) for w in warnings],
                         [("not_finite", "1e400", 3), ("not_finite", "-1e400", 3),
                          ("not_finite", "0e400", 3)])
        self.assertEqual((warnings[0]["read_as"], warnings[0]["read_as_kind"]),
                         ([None, None, None], ["inf", "-inf", "nan"]))
        self.assertEqual(doc["viewers"], [{
            "viewer": "wirespin", "shows": False, "title": "WIRESPIN",
            "explanation": "The X coordinate of point 2 is not finite.",
            "file": "p.xyz", "line": 3,
            "message": "\nWIRESPIN - Fatal error!\n  The X coordinate of point 2 is not finite.\n"}])

    def test_several_prefixes_are_an_array_and_a_missing_file_is_not_read(self):
        self.write({".xyz": TETRA_XYZ, ".xyzf": TETRA_XYZF})
        status, doc = self.info_json("p", "none")
        self.assertEqual(status, 1)
        self.assertEqual([d["prefix"] for d in doc], ["p", "none"])
        self.assertEqual(doc[0]["status"], 0)
        self.assertEqual(doc[1]["points"], {"file": "none.xyz", "read": False})
        self.assertEqual(doc[1]["viewers"][0]["line"], None)
        self.assertEqual(doc[1]["viewers"][0]["title"], "XYZ_HEADER_READ")

    def test_names_in_utf8_are_kept_other_bytes_replaced(self):
        name = "caf\u00e9"
        self.write({".xyz": TETRA_XYZ, ".xyzl": TETRA_XYZL}, prefix=name)
        status, doc = self.info_json(name)
        self.assertEqual((status, doc["prefix"], doc["lines"]["file"]), (0, name, name + ".xyzl"))


class OtherFormats(Folder):
    """A file of a format convert reads is converted first, as view does."""

    PLY = ("ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\n"
           "property double z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
           "property float nx\nelement face 2\nproperty list uchar int vertex_indices\n"
           "end_header\n0 0 0 255 0 0 1\n1 0 0 0 255 0 1\n0 1 0.5 0 0 255 1\n"
           "2.37912 1 1 9 9 9 1\n3 0 1 2\n3 0 2 3\n")

    def test_a_ply_file_its_counts_what_was_dropped_and_the_verdict(self):
        self.write({".ply": self.PLY}, prefix="tetra")
        code, out, err = self.run_here("info", "tetra.ply")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "tetra.ply:\n"
                              "  conversion: read tetra.ply: 4 points, 2 faces, 0 lines, with colours\n"
                              "  conversion: dropped the normals of 4 points: our set has no place for them\n"
                              "  conversion: wrote tetra.xyz and tetra.xyzf: 4 points, 2 faces, 0 lines\n"
                              "  points: 4 in tetra.xyz\n"
                              "  minimum: 0  0  0\n"
                              "  maximum: 2.37912  1  1\n"
                              "  range: 2.37912  1  1\n"
                              "  colours: red, green, blue in columns 4 to 6, as the first comment line says\n"
                              "  colour minimum: 0  0  0\n"
                              "  colour maximum: 255  255  255\n"
                              "  repeated points: 0\n"
                              "  faces: 2 in tetra.xyzf, 6 references, 0-based\n"
                              "  faces with fewer than three corners: 0\n"
                              "  points no face refers to: 0\n"
                              "  meshspin: shows the set\n")
        self.assertEqual(sorted(os.listdir(self.folder)), ["tetra.ply"])

    def test_json_carries_the_conversion(self):
        self.write({".ply": self.PLY}, prefix="tetra")
        code, out, _ = self.run_here("info", "--json", "tetra.ply")
        doc = json.loads(out)
        self.assertEqual(code, 0)
        self.assertEqual(doc["prefix"], "tetra.ply")
        self.assertEqual(doc["conversion"][0], "read tetra.ply: 4 points, 2 faces, 0 lines, with colours")
        self.assertNotIn("xyzkit-info-", out)

    def test_a_refused_file_is_told_on_stderr_and_the_others_still_run(self):
        self.write({".off": "OFF\n3 1 0\n0 0 0\n1 0 0\n"}, prefix="cut")
        self.write(dict(zip([".xyz", ".xyzf"], [TETRA_XYZ, TETRA_XYZF])), prefix="t")
        code, out, err = self.run_here("info", "cut.off", "t")
        self.assertEqual(code, 1)
        self.assertEqual(err, "xyzkit: cannot convert cut.off: line 5: the file ends after 2 of 3 "
                              "points\n")
        self.assertTrue(out.startswith("t:\n  points: 4 in t.xyz\n"))


class Statuses(Folder):
    # arguments and the first line of standard error; status 2 for all
    USAGE = [
        (["info"], "PREFIX is required"),
        (["info", "--faces", "--lines", "p"], "--faces excludes --lines"),
        (["info", "--size", "3", "p"], "Unknown option --size"),
        (["info", "-x"], "Unknown option -x"),
        (["print"], "PREFIX is required"),
        (["print", "p", "q"], "The following argument was not expected: q"),
        ([], "A subcommand is required"),
        (["bogus"], "Unknown subcommand bogus: the subcommands are render, info, print, "
                    "convert, view and html"),
        (["render", "--frames", "0", "p", "p.gif"], "--frames: Value 0 not in range 1 to 3600"),
        (["render", "--size", "8193x10", "p", "p.png"],
         "--size: wants WxH, each 1 to 8192: 8193x10"),
        (["render", "p", "p.bmp"], "OUT: the output must end in .png or .gif: p.bmp"),
    ]

    def test_usage_errors_end_with_status_2(self):
        for args, message in self.USAGE:
            with self.subTest(args=args):
                status, out, err = self.run_here(*args)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.split("\n")[0], message)

    def test_help_and_version_end_with_status_0(self):
        for args, start in [(["--version"], "xyzkit "), (["info", "--help"], "Tell what"),
                            (["print", "--help"], "Write the files")]:
            with self.subTest(args=args):
                status, out, err = self.run_here(*args)
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(out.startswith(start), out)


class Print(Folder):
    def test_points_faces_and_lines_as_the_printers_write_them(self):
        self.write({".xyz": "# c\n0 0 0\n1.5 -2 1e-7\n0 1 0\n0 0 123456789\n",
                    ".xyzf": "1 3 2\n1 2 4 3\n", ".xyzl": "0 1\n2\n"})
        self.assertEqual(self.run_here("print", "p"), (0,
                         "\n  Number of points = 4\n"
                         "\n"
                         "         0           0           0\n"
                         "       1.5          -2       1e-07\n"
                         "         0           1           0\n"
                         "         0           0  1.23457e+08\n"
                         "\n"
                         "  Number of points     = 4\n"
                         "  Number of faces      = 2\n"
                         "  Number of face items = 7\n"
                         "\n"
                         "     0           0         2\n"
                         "     1           3         6\n"
                         "\n"
                         "     0       1     3     2\n"
                         "     1       1     2     4     3\n"
                         "\n"
                         "  Number of points     = 4\n"
                         "  Number of lines      = 2\n"
                         "  Number of line items = 3\n"
                         "\n"
                         "     0           0         1\n"
                         "     1           2         2\n"
                         "\n"
                         "     0       0     1\n"
                         "     1       2\n", ""))

    def test_only_the_file_chosen(self):
        self.write({".xyz": "0 0 0\n", ".xyzf": "1\n", ".xyzl": "0\n"})
        status, out, err = self.run_here("print", "--lines", "p")
        self.assertEqual((status, err), (0, ""))
        self.assertNotIn("faces", out)
        self.assertIn("  Number of lines      = 1\n", out)

    def test_a_file_that_does_not_read(self):
        for files, message in [
                ({".xyz": "0 0 0\n1 2\n"},
                 "xyzkit: cannot read p.xyz line 2: S_TO_R8VEC returned error flag.\n"),
                ({}, 'xyzkit: cannot read p.xyz: Cannot open the input file "p.xyz".\n'),
                ({".xyz": "0 0 0\n", ".xyzf": "# c\n1\t2\n"},
                 "xyzkit: cannot read p.xyzf line 2: Error from S_TO_I4VEC.\n")]:
            with self.subTest(message=message):
                self.setUp()
                self.write(files)
                status, out, err = self.run_here("print", "p")
                self.assertEqual((status, err), (1, message))


if __name__ == "__main__":
    unittest.main()
