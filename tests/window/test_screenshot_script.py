"""scripts/screenshot, which makes the picture of the faces viewer for the
documentation, gives a PNG of the whole 500 x 500 window."""

import os
import shutil
import subprocess
import tempfile
import unittest

import viewer_run as run

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "screenshot")

# A square face with its blue outline on white, and a red point in front
# of it (its corners' points lie under the outline, drawn before them).
POINTS = [(0.0, 0.0, 0.9), (-1.0, -1.0, -1.0), (1.0, -1.0, 0.0), (1.0, 1.0, 1.0),
          (-1.0, 1.0, 0.0)]
FACES = ["2 3 4 5"]


class ScreenshotScript(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="screenshot-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_writes_the_window_as_a_png_of_500_by_500(self):
        run.write_data(self.folder, "a square", ".xyzf", POINTS, FACES)
        out = os.path.join(self.folder, "shot.png")
        subprocess.run([SCRIPT, "a square", out, run.MESHSPIN], cwd=self.folder, check=True,
                       timeout=60)
        described = subprocess.run(["identify", "-format", "%m %w %h %k", out], check=True,
                                   capture_output=True, text=True).stdout.split()
        self.assertEqual(described[:3], ["PNG", "500", "500"])
        self.assertEqual(int(described[3]), 4)

    def test_refuses_a_wrong_number_of_arguments(self):
        done = subprocess.run([SCRIPT, "only one"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertIn("usage: scripts/screenshot PREFIX OUT.png [PROGRAM]", done.stderr)


if __name__ == "__main__":
    unittest.main()
