"""xyzkit info and xyzkit print of files that are not our set, end to end
with no X display: what the file holds and whether render, html and view
take it, with the exact text and status; print as the files convert writes
into our set; "unknown format" in every subcommand."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from xyzkit_run import XYZKIT, xyzkit

SAMPLES = os.path.join(os.environ.get("REPO", "."), "samples")

TETRA_PLY = ("ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\n"
             "property double z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
             "property float nx\nelement face 2\nproperty list uchar int vertex_indices\n"
             "end_header\n0 0 0 255 0 0 1\n1 0 0 0 255 0 1\n0 1 0.5 0 0 255 1\n"
             "2.37912 1 1 9 9 9 1\n3 0 1 2\n3 0 2 3\n")
CLOUD_PLY = ("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
             "property float z\nend_header\n0 0 0\n1 0 0\n0 1 2\n")
NAN_COLOUR_PLY = ("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                  "property float z\nproperty float red\nproperty float green\n"
                  "property float blue\nend_header\n0 0 0 nan 0 0\n1 0 0 0 0 0\n0 1 2 0 0 0\n")
TYPO_PLY = ("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
            "property float z\nelement face 2\nproperty list uchar int vertex_index_typo\n"
            "end_header\n0 0 0\n1 0 0\n0 1 2\n3 0 1 2\n3 0 1 2\n")
FLAT_OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
CUT_OFF = "OFF\n3 1 0\n0 0 0\n1 0 0\n"

CUBE_BOUNDS = ("  points: 8\n"
               "  minimum: -1  -1  -1\n"
               "  maximum: 1  1  1\n"
               "  range: 2  2  2\n")
KNOT_BOUNDS = ("  points: 90\n"
               "  minimum: -2.73219  -3  -0.994522\n"
               "  maximum: 2.73219  2.06082  0.994522\n"
               "  range: 5.46438  5.06082  1.98904\n")
TAKEN = ("  render: takes the file\n"
         "  html: takes the file\n"
         "  view: takes the file, in %s\n")


class Folder(unittest.TestCase):
    """A private folder where xyzkit runs, and a private TMPDIR that must
    be left empty."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-file-info-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.tmp = os.path.join(self.folder, "tmp")
        os.mkdir(self.tmp)
        self.work = os.path.join(self.folder, "work")
        os.mkdir(self.work)

    def tearDown(self):
        self.assertEqual(os.listdir(self.tmp), [], "a temporary was left behind")

    def write(self, name, text):
        with open(os.path.join(self.work, name), "w", encoding="utf-8") as out:
            out.write(text)

    def run_here(self, *args):
        done = xyzkit(*args, cwd=self.work, env={"TMPDIR": self.tmp})
        return done.returncode, done.stdout, done.stderr

    def sample_as(self, sample, name):
        status, _, err = self.run_here("convert", os.path.join(SAMPLES, sample), name)
        self.assertEqual(status, 0, err)


class InfoText(Folder):
    # The sample, the file it is converted into, and the text after the
    # file's name.
    SAMPLES_AS = [
        ("cube", "cube.ply", "PLY", CUBE_BOUNDS + "  faces: 6, 24 references\n  lines: 0\n"
         "  colours: none\n  normals: none\n" + TAKEN % "meshspin"),
        ("cube", "cube.off", "OFF", CUBE_BOUNDS + "  faces: 6, 24 references\n  lines: 0\n"
         "  colours: none\n  normals: none\n" + TAKEN % "meshspin"),
        ("cube", "cube.obj", "OBJ", CUBE_BOUNDS + "  faces: 6, 24 references\n  lines: 0\n"
         "  colours: none\n  normals: none\n" + TAKEN % "meshspin"),
        # STL holds triangles, each with its facet normal.
        ("cube", "cube.stl", "STL", CUBE_BOUNDS + "  faces: 12, 36 references\n  lines: 0\n"
         "  colours: none\n  normals: 12 facet normals, left out\n" + TAKEN % "meshspin"),
        # A format of assimp's, imported in its child.
        ("cube", "cube.dae", "DAE", CUBE_BOUNDS + "  faces: 6, 24 references\n  lines: 0\n"
         "  colours: none\n  normals: none\n" + TAKEN % "meshspin"),
        ("knot", "knot.obj", "OBJ", KNOT_BOUNDS + "  faces: 0\n  lines: 1, 91 references\n"
         "  colours: none\n  normals: none\n" + TAKEN % "wirespin"),
        ("knot", "knot.ply", "PLY", KNOT_BOUNDS + "  faces: 0\n  lines: 1, 91 references\n"
         "  colours: none\n  normals: none\n" + TAKEN % "wirespin"),
    ]

    def test_the_samples_in_each_format(self):
        for sample, name, format_name, facts in self.SAMPLES_AS:
            with self.subTest(name=name):
                self.sample_as(sample, name)
                self.assertEqual(self.run_here("info", name), (
                    0, "%s:\n  format: %s\n" % (name, format_name) + facts, ""))

    def test_normals_kept_are_told_by_their_kind(self):
        """A PLY's nx ny nz are normals per point, an OBJ's vn named by every
        corner normals per corner; a lone nx is left out as before."""
        self.write("n.ply", TETRA_PLY.replace("property float nx\n",
                                              "property float nx\nproperty float ny\n"
                                              "property float nz\n")
                   .replace(" 1\n", " 0 0 1\n"))
        self.write("n.obj", "v 0 0 0\nv 1 0 0\nv 0 1 1\nvn 0 0 1\nf 1//1 2//1 3//1\n")
        for name, said, json_normals in (
                ("n.ply", "4 per point", {"what": "normals", "count": 4, "counted": "points",
                                          "kept": True}),
                ("n.obj", "3 per corner", {"what": "normals", "count": 3,
                                           "counted": "corners", "kept": True})):
            with self.subTest(name=name):
                status, out, err = self.run_here("info", name)
                self.assertEqual((status, err), (0, ""))
                self.assertIn("  normals: %s\n" % said, out)
                status, out, err = self.run_here("info", "--json", name)
                self.assertEqual(json.loads(out)["normals"], json_normals)

    def test_a_point_cloud_is_taken_by_all_three(self):
        self.write("cloud.ply", CLOUD_PLY)
        self.assertEqual(self.run_here("info", "cloud.ply"), (0, (
            "cloud.ply:\n"
            "  format: PLY\n"
            "  points: 3\n"
            "  minimum: 0  0  0\n"
            "  maximum: 1  1  2\n"
            "  range: 1  1  2\n"
            "  faces: 0\n"
            "  lines: 0\n"
            "  colours: none\n"
            "  normals: none\n" + TAKEN % "meshspin"), ""))

    def test_colours_normals_and_what_else_was_left_out(self):
        self.write("tetra.ply", TETRA_PLY)
        self.write("typo.ply", TYPO_PLY)
        status, out, err = self.run_here("info", "tetra.ply", "typo.ply")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "\n".join([
            "tetra.ply:\n"
            "  format: PLY\n"
            "  points: 4\n"
            "  minimum: 0  0  0\n"
            "  maximum: 2.37912  1  1\n"
            "  range: 2.37912  1  1\n"
            "  faces: 2, 6 references\n"
            "  lines: 0\n"
            "  colours: red, green, blue\n"
            "  normals: 4, left out\n" + TAKEN % "meshspin",
            "typo.ply:\n"
            "  format: PLY\n"
            "  points: 3\n"
            "  minimum: 0  0  0\n"
            "  maximum: 1  1  2\n"
            "  range: 1  1  2\n"
            "  faces: 0\n"
            "  lines: 0\n"
            "  colours: none\n"
            "  normals: none\n"
            "  left out: element face (2)\n" + TAKEN % "meshspin"]))

    def test_a_refusal_names_the_users_file_never_a_private_one(self):
        self.write("nan.ply", NAN_COLOUR_PLY)
        status, out, err = self.run_here("info", "nan.ply")
        self.assertEqual((status, err), (1, ""))
        self.assertTrue(out.startswith("nan.ply:\n  format: PLY\n"), out)
        self.assertTrue(out.endswith(
            "  colours: red, green, blue\n"
            "  normals: none\n"
            "  render: takes the file\n"
            "  html: takes the file\n"
            "  view: refuses the file: Point 0 has a colour that is NaN.\n"), out)
        self.assertNotIn(self.tmp, out)

    def test_a_flat_model_render_takes_and_view_refuses(self):
        self.write("flat.obj", FLAT_OBJ)
        status, out, err = self.run_here("info", "flat.obj")
        self.assertEqual((status, err), (1, ""))
        self.assertTrue(out.endswith(
            "  render: takes the file\n"
            "  html: takes the file\n"
            "  view: refuses the file: meshspin ends with: The Z data range is 0.\n"), out)

    def test_a_choice_asked_as_each_subcommand_takes_it(self):
        # The pictures refuse lines that are not there; view shows the
        # points alone in the viewer chosen.
        self.write("cloud.ply", CLOUD_PLY)
        status, out, err = self.run_here("info", "--lines", "cloud.ply")
        self.assertEqual((status, err), (1, ""))
        self.assertTrue(out.endswith(
            "  render: refuses the file: --lines, but it holds no lines\n"
            "  html: refuses the file: --lines, but it holds no lines\n"
            "  view: takes the file, in wirespin\n"), out)

    def test_a_broken_file_is_told_on_stderr_and_the_others_still_run(self):
        self.write("cut.off", CUT_OFF)
        self.write("cloud.ply", CLOUD_PLY)
        status, out, err = self.run_here("info", "cut.off", "cloud.ply")
        self.assertEqual(status, 1)
        self.assertEqual(err, "xyzkit: cannot read cut.off: line 5: the file ends after 2 of 3 "
                              "points\n")
        self.assertTrue(out.startswith("cloud.ply:\n  format: PLY\n"), out)

    def test_our_set_beside_other_files_is_told_as_before(self):
        self.sample_as("cube", "cube.obj")
        for suffix in [".xyz", ".xyzf"]:
            shutil.copy(os.path.join(SAMPLES, "cube" + suffix), self.work)
        alone = self.run_here("info", "cube")
        self.assertEqual(alone[0], 0)
        status, out, err = self.run_here("info", "cube", "cube.obj")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.split("\n\n")[0] + "\n", alone[1])


class UnknownFormat(Folder):
    # Every subcommand that reads a file, and the start of its refusal.
    COMMANDS = [
        (["info", "m.vtk"], "cannot read"),
        (["info", "--json", "m.vtk"], "cannot read"),
        (["print", "m.vtk"], "cannot print"),
        (["render", "m.vtk", "m.png"], "cannot render"),
        (["html", "m.vtk", "m.html"], "cannot render"),
        (["convert", "m.vtk", "m.ply"], "cannot convert"),
        (["view", "m.vtk"], "cannot convert"),
    ]

    def test_every_subcommand_says_unknown_format(self):
        for there in [False, True]:
            if there:
                self.write("m.vtk", "# vtk DataFile Version 2.0\n")
            for args, verb in self.COMMANDS:
                with self.subTest(args=args, there=there):
                    done = xyzkit(*args, cwd=self.work, env={"TMPDIR": self.tmp, "DISPLAY": ":0"})
                    self.assertEqual((done.returncode, done.stdout, done.stderr),
                                     (1, "[]\n" if "--json" in args else "",
                                      "xyzkit: %s m.vtk: unknown format\n" % verb))

    def test_a_prefix_with_a_dot_is_our_set_when_its_point_file_is_there(self):
        for suffix in [".xyz", ".xyzf"]:
            shutil.copy(os.path.join(SAMPLES, "cube" + suffix),
                        os.path.join(self.work, "m.vtk" + suffix))
        status, out, err = self.run_here("info", "m.vtk")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("m.vtk:\n  points: 8 in m.vtk.xyz\n"), out)
        self.assertEqual(self.run_here("convert", "m.vtk", "m.off")[0], 0)


class ViewRefusal(Folder):
    def test_a_refusal_of_the_set_view_writes_names_the_users_file(self):
        # Refused before any display is opened.
        self.write("nan.ply", NAN_COLOUR_PLY)
        done = xyzkit("view", "nan.ply", cwd=self.work, env={"TMPDIR": self.tmp, "DISPLAY": ":0"})
        self.assertEqual((done.returncode, done.stdout, done.stderr.splitlines()[-1]),
                         (1, "", "xyzkit: cannot convert nan.ply: Point 0 has a colour that is NaN."))


class FullOutput(Folder):
    """Output that does not reach standard output is a failure."""

    def test_a_full_disk_is_told_with_status_1(self):
        self.sample_as("cube", "cube.off")
        for suffix in [".xyz", ".xyzf"]:
            shutil.copy(os.path.join(SAMPLES, "cube" + suffix), self.work)
        for args in [["info", "cube.off"], ["info", "cube"], ["info", "--json", "cube"],
                     ["print", "cube.off"], ["print", "cube"]]:
            with self.subTest(args=args), open("/dev/full", "w") as full:
                done = subprocess.run([XYZKIT] + args, cwd=self.work, stdout=full,
                                      stderr=subprocess.PIPE, text=True, timeout=60,
                                      env=dict(os.environ, TMPDIR=self.tmp))
                self.assertEqual((done.returncode, done.stderr), (1, (
                    "xyzkit: cannot write to standard output: No space left on device\n")))


class InfoJson(Folder):
    def test_the_same_facts_as_the_text(self):
        self.write("tetra.ply", TETRA_PLY)
        self.write("nan.ply", NAN_COLOUR_PLY)
        status, out, err = self.run_here("info", "--json", "tetra.ply", "nan.ply")
        self.assertEqual((status, err), (1, ""))
        tetra, nan = json.loads(out)
        self.assertEqual(tetra, {
            "file": "tetra.ply", "format": "PLY",
            "points": {"count": 4, "minimum": [0, 0, 0], "maximum": [2.37912, 1, 1],
                       "range": [2.37912, 1, 1]},
            "faces": {"count": 2, "references": 6}, "lines": {"count": 0, "references": 0},
            "colours": {"alpha": False},
            "normals": {"what": "normals", "count": 4, "counted": "items"},
            "left_out": [],
            "commands": [{"command": "render", "takes": True},
                         {"command": "html", "takes": True},
                         {"command": "view", "takes": True, "viewer": "meshspin"}],
            "status": 0})
        # Refused by the conversion, before any viewer is chosen.
        self.assertEqual(nan["commands"][2], {
            "command": "view", "takes": False, "reason": "Point 0 has a colour that is NaN."})
        self.assertEqual(nan["status"], 1)

    def test_what_was_left_out_is_listed(self):
        self.write("typo.ply", TYPO_PLY)
        status, out, _ = self.run_here("info", "--json", "typo.ply")
        doc = json.loads(out)
        self.assertEqual((status, doc["normals"], doc["left_out"]),
                         (0, None, [{"what": "element face", "count": 2, "counted": "items"}]))


class PrintOtherFormats(Folder):
    def converted(self, name, choice=(".xyz", ".xyzf", ".xyzl")):
        """The files convert writes of NAME into our set, as (name, text)."""
        status, _, err = self.run_here("convert", name, "set")
        self.assertEqual(status, 0, err)
        base = os.path.splitext(name)[0]
        files = []
        for suffix in choice:
            path = os.path.join(self.work, "set" + suffix)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    files.append((base + suffix, f.read()))
                os.remove(path)
        return files

    def test_each_format_prints_the_files_convert_writes(self):
        for sample, name in [("cube", "cube.ply"), ("cube", "cube.off"), ("cube", "cube.obj"),
                             ("cube", "cube.stl"), ("cube", "cube.dae"), ("knot", "knot.obj")]:
            with self.subTest(name=name):
                self.sample_as(sample, name)
                files = self.converted(name)
                self.assertEqual(len(files), 2)
                expected = "\n".join("==> %s <==\n%s" % f for f in files)
                self.assertEqual(self.run_here("print", name), (0, expected, ""))

    def test_points_alone_print_without_a_heading(self):
        self.write("tetra.ply", TETRA_PLY.replace("element face 2", "element face 0")
                   .replace("3 0 1 2\n3 0 2 3\n", ""))
        [(_, points)] = self.converted("tetra.ply")
        self.assertTrue(points.startswith("# "), points)
        self.assertEqual(self.run_here("print", "tetra.ply"), (0, points, ""))

    def test_one_index_file_chosen(self):
        self.sample_as("knot", "knot.ply")
        files = self.converted("knot.ply", (".xyz", ".xyzl"))
        expected = "\n".join("==> %s <==\n%s" % f for f in files)
        self.assertEqual(self.run_here("print", "--lines", "knot.ply"), (0, expected, ""))
        self.assertEqual(self.run_here("print", "--faces", "knot.ply"),
                         (1, "", "xyzkit: cannot print knot.ply: --faces, but it holds no faces\n"))

    def test_refusals(self):
        self.write("cut.off", CUT_OFF)
        self.write("nan.ply", NAN_COLOUR_PLY)
        for name, reason in [("cut.off", "line 5: the file ends after 2 of 3 points"),
                             ("nan.ply", "Point 0 has a colour that is NaN."),
                             ("none.obj", "No such file or directory")]:
            with self.subTest(name=name):
                self.assertEqual(self.run_here("print", name),
                                 (1, "", "xyzkit: cannot print %s: %s\n" % (name, reason)))


if __name__ == "__main__":
    unittest.main()
