"""Running out of memory is a refusal, end to end: xyzkit runs under a
limit of its address space (ulimit -v) on a mesh this test makes, for
every output format of convert, for render and for html.  Under each limit
of a sweep the run either succeeds (status 0, its files whole) or refuses
(status 1, "xyzkit: cannot ...: REASON" with a reason in the subcommand's
words), never aborts ("terminate called", a signal), and leaves no
temporary behind; some limit of the sweep must be a refusal.

XYZKIT names the built program.  Address-space limits do not work under
AddressSanitizer: the sanitizer step excludes this test by name."""

import array
import os
import re
import resource
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]
SECONDS = 60

# A strip of 2 * POINTS triangles over a grid of POINTS points, as binary
# PLY: some 9 MB, read in well under a second.
POINTS = 250000
WIDTH = 500


def strip_ply():
    xyz = array.array("f")
    for i in range(POINTS):
        xyz.extend((i % WIDTH * 0.01, i // WIDTH * 0.01, (i * 7) % 13 * 0.01))
    faces = array.array("i")
    for i in range(POINTS - WIDTH - 1):
        faces.extend((i, i + 1, i + WIDTH, i + 1, i + WIDTH + 1, i + WIDTH))
    count = len(faces) // 3
    # Each face: the uchar 3, then three ints; built as bytes per face.
    corners = faces.tobytes()
    body = b"".join(b"\x03" + corners[12 * k:12 * k + 12] for k in range(count))
    header = ("ply\nformat binary_little_endian 1.0\n"
              f"element vertex {POINTS}\nproperty float x\nproperty float y\nproperty float z\n"
              f"element face {count}\nproperty list uchar int vertex_indices\nend_header\n")
    return header.encode() + xyz.tobytes() + body


def limited(kib):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))
    return limit


# The limits of a sweep, in KiB: from about what xyzkit needs to start
# (its libraries) to past what most outputs need, so that each case meets
# both sides of its edge whatever the machine.
CONVERT_LIMITS = [30000, 40000, 55000, 70000, 90000, 120000, 160000]
# The export through assimp costs many times the set; the renderer (Mesa)
# asks for much address space, more with more processors.
EXPORT_LIMITS = CONVERT_LIMITS + [250000, 400000]
RENDER_LIMITS = [40000, 150000, 400000, 700000, 1000000, 1300000, 1600000]

CONVERT = ("cannot convert ",)
# html loads as render does, and says so in render's words.
HTML = ("cannot write the page ", "cannot render ")
REFUSAL = re.compile(r"xyzkit: (cannot [^\n]*?): (\S[^\n]*)$")


class out_of_memory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.model = os.path.join(cls.folder.name, "strip.ply")
        with open(cls.model, "wb") as f:
            f.write(strip_ply())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_limited(self, command, out, options, kib, model=None):
        with tempfile.TemporaryDirectory() as folder:
            run = subprocess.run([XYZKIT, command, *options, model or self.model,
                                  os.path.join(folder, out)],
                                 capture_output=True, timeout=SECONDS, preexec_fn=limited(kib))
            return run, sorted(os.listdir(folder))

    def sweep(self, command, out, options, refused, limits, model=None):
        refusals = 0
        for kib in limits:
            with self.subTest(limit_kib=kib):
                run, left = self.run_limited(command, out, options, kib, model)
                err = run.stderr.decode(errors="replace")
                self.assertNotIn("terminate called", err)
                self.assertIn(run.returncode, (0, 1), err)
                self.assertEqual([n for n in left if re.search(r"\.[A-Za-z0-9]{6}$", n)], [],
                                 "a temporary is left")
                if run.returncode == 1:
                    refusals += 1
                    last = err.rstrip("\n").split("\n")[-1]
                    match = REFUSAL.match(last)
                    self.assertIsNotNone(match, err)
                    self.assertTrue(match.group(1).startswith(refused), err)
                    self.assertNotIn(": :", last)
                    self.assertEqual(left, [], "a refusal wrote " + ", ".join(left))
        self.assertGreater(refusals, 0, "no limit of the sweep was refused")

    def test_convert_to_binary_ply(self):
        self.sweep("convert", "o.ply", [], CONVERT, CONVERT_LIMITS)

    def test_convert_to_ascii_ply(self):
        self.sweep("convert", "o.ply", ["--ascii"], CONVERT, CONVERT_LIMITS)

    def test_convert_to_obj(self):
        self.sweep("convert", "o.obj", [], CONVERT, CONVERT_LIMITS)

    def test_convert_to_off(self):
        self.sweep("convert", "o.off", [], CONVERT, CONVERT_LIMITS)

    def test_convert_to_binary_stl(self):
        self.sweep("convert", "o.stl", [], CONVERT, CONVERT_LIMITS)

    def test_convert_to_ascii_stl(self):
        self.sweep("convert", "o.stl", ["--ascii"], CONVERT, CONVERT_LIMITS)

    def test_convert_to_our_set(self):
        self.sweep("convert", "o", [], CONVERT, CONVERT_LIMITS)

    def test_convert_to_glb(self):
        self.sweep("convert", "o.glb", [], CONVERT, EXPORT_LIMITS)

    def test_convert_to_gltf(self):
        self.sweep("convert", "o.gltf", [], CONVERT, EXPORT_LIMITS)

    def test_import_to_our_set(self):
        # assimp's import, in its child, hands the points and faces over as
        # they come, and our set's files are written on threads meanwhile.
        glb = os.path.join(self.folder.name, "strip.glb")
        made = subprocess.run([XYZKIT, "convert", self.model, glb], capture_output=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.sweep("convert", "o", [], CONVERT, EXPORT_LIMITS, model=glb)

    def test_render_png(self):
        self.sweep("render", "o.png", [], ("cannot render",), RENDER_LIMITS)

    def test_reading_a_sparse_5_gb_stl(self):
        # 100 million facets of zeros, a hole in the file: the reader's
        # arrays do not fit beside the file under the limit.
        with tempfile.TemporaryDirectory() as folder:
            model = os.path.join(folder, "sparse.stl")
            facets = 100_000_000
            with open(model, "wb") as f:
                f.write(bytes(80) + facets.to_bytes(4, "little"))
                f.truncate(84 + 50 * facets)
            for command, out in (("convert", "o.ply"), ("render", "o.png")):
                with self.subTest(command=command):
                    run = subprocess.run([XYZKIT, command, model, os.path.join(folder, out)],
                                         capture_output=True, timeout=SECONDS,
                                         preexec_fn=limited(6000000))
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(run.stderr.decode(), f"xyzkit: cannot {command} {model}: "
                                     "out of memory while making the points and faces\n")
                    self.assertEqual(sorted(os.listdir(folder)), ["sparse.stl"])

    def test_html(self):
        self.sweep("html", "o.html", [], HTML, CONVERT_LIMITS)

if __name__ == "__main__":
    unittest.main()
