"""xyzkit view in a private Xvfb: the viewer chosen, its output and exit
status passed through, and the private folder removed however the viewer
ends.  XYZKIT, MESHSPIN and CLOSE_WINDOW name the built programs."""

import itertools
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../window"))
from viewer_run import find_window, find_window_matching  # noqa: E402

XYZKIT = os.environ["XYZKIT"]
MESHSPIN = os.environ["MESHSPIN"]
CLOSE_WINDOW = os.environ["CLOSE_WINDOW"]
WAIT_SECONDS = 30

MODELS = {
    "tetra.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
    "wire.obj": "v 0 0 0\nv 1 0 0\nv 1 1 1\nl 1 2 3\n",
    "flat.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
    "cloud.xyz": "0 0 0\n1 0 0\n0 1 0\n0 0 1\n",
}


class View(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.tmp = os.path.join(self.work.name, "tmp")
        self.runs = itertools.count()
        os.mkdir(self.tmp)
        for name, text in MODELS.items():
            with open(os.path.join(self.work.name, name), "w") as f:
                f.write(text)

    def tearDown(self):
        self.work.cleanup()

    def start(self, *args, command=None):
        """xyzkit view ARGS (or command) started in a session of its own,
        its output going to files kept with the process."""
        env = dict(os.environ, TMPDIR=self.tmp)
        report = os.path.join(self.work.name, "out-%d.txt" % next(self.runs))
        out, err = open(report, "w+"), tempfile.TemporaryFile("w+")
        process = subprocess.Popen(command or [XYZKIT, "view", *args], cwd=self.work.name,
                                   env=env, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        process.files = out, err
        process.report = report  # what find_window shows if it ends first
        self.addCleanup(self.end, process)
        return process

    @staticmethod
    def end(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for f in process.files:
            f.close()

    @staticmethod
    def output(process):
        for f in process.files:
            f.seek(0)
        return tuple(f.read() for f in process.files)

    def window(self, name, process):
        """The viewer's window, named by the prefix in the private folder."""
        return find_window_matching(
            "^" + re.escape(self.tmp) + "/xyzkit-view\\.[A-Za-z0-9]{6}/" + name + "$", process)

    def assertFolderGone(self):
        self.assertEqual(os.listdir(self.tmp), [])

    def test_closed_window_passes_the_status_through(self):
        # meshspin's own status when its window is closed is the oracle.
        cube = os.path.join(os.environ["REPO"], "samples/cube")
        direct = self.start(command=[MESHSPIN, cube])
        window = find_window(cube, direct)
        subprocess.run([CLOSE_WINDOW, window], check=True, timeout=WAIT_SECONDS)
        expected = direct.wait(timeout=WAIT_SECONDS)

        process = self.start("tetra.obj")
        window = self.window("tetra", process)
        subprocess.run([CLOSE_WINDOW, window], check=True, timeout=WAIT_SECONDS)
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), expected)
        out, err = self.output(process)
        self.assertIn("\nMESHSPIN:\n", out)
        self.assertTrue(err.startswith("xyzkit: read tetra.obj: 4 points, 4 faces, 0 lines"), err)
        self.assertFolderGone()

    def test_ctrl_c_ends_viewer_and_removes_the_folder(self):
        process = self.start("wire.obj")
        self.window("wire", process)
        # What a terminal's Ctrl-C does: SIGINT to the whole process group.
        os.killpg(process.pid, signal.SIGINT)
        # Once the viewer has gone, xyzkit ends by the signal it was sent.
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), -signal.SIGINT)
        self.assertIn("\nWIRESPIN:\n", self.output(process)[0])
        self.assertFolderGone()

    def test_termination_of_xyzkit_alone_reaches_the_viewer(self):
        process = self.start("tetra.obj")
        self.window("tetra", process)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
        self.assertFolderGone()

    def test_viewer_refusals_pass_through(self):
        cases = [
            (["flat.obj"], "\nMESHSPIN - Fatal error!\n  The Z data range is 0.\n"),
            (["wire.obj", "--faces"],
             '\nXYZF_HEADER_READ - Fatal error!\n  Cannot open the input file "%s/'
             'xyzkit-view.' % self.tmp),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                process = self.start(*args)
                self.assertEqual(process.wait(timeout=WAIT_SECONDS), 1)
                self.assertIn(message, self.output(process)[0])
                self.assertFolderGone()

    def test_points_alone_are_shown_with_an_empty_face_file(self):
        for args, viewer in [(["cloud.xyz"], "MESHSPIN"), (["cloud.xyz", "--lines"], "WIRESPIN")]:
            with self.subTest(args=args):
                process = self.start(*args)
                self.window("cloud", process)
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(timeout=WAIT_SECONDS), -signal.SIGTERM)
                self.assertIn("  The number of %s = 0\n"
                              % ("faces FACE_NUM          " if viewer == "MESHSPIN"
                                 else "lines LINE_NUM          "), self.output(process)[0])
                self.assertFolderGone()

    def test_a_flat_set_gets_a_hint_to_use_render(self):
        process = self.start("flat.obj")
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), 1)
        self.assertIn("xyzkit: hint: the viewers refuse a flat set; xyzkit render draws it\n",
                      self.output(process)[1])
        self.assertFolderGone()

    def test_refused_conversion(self):
        process = self.start("absent.obj")
        self.assertEqual(process.wait(timeout=WAIT_SECONDS), 1)
        self.assertEqual(self.output(process),
                         ("", "xyzkit: cannot convert absent.obj: No such file or directory\n"))
        self.assertFolderGone()


if __name__ == "__main__":
    unittest.main()
