"""The progress line on a terminal, end to end on a pseudo-terminal: a run
over a second shows it within its first second, whatever phase the run is
in by then (here a GLB export of a mesh the test makes, which reads in a
moment and writes for a while), and clears it before the report."""

import os
import pty
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
from array import array

from xyzkit_run import XYZKIT, headless_env

CLEAR = b"\r\x1b[K"


def write_grid_ply(path, side):
    """A binary PLY of a side x side grid of squares, two triangles each."""
    points = array("f")
    for j in range(side + 1):
        for i in range(side + 1):
            points.extend((i, j, (i * j) % 7))
    triangle = struct.Struct("<B3i")
    faces = bytearray()
    for j in range(side):
        for i in range(side):
            a = j * (side + 1) + i
            faces += triangle.pack(3, a, a + 1, a + side + 2)
            faces += triangle.pack(3, a, a + side + 2, a + side + 1)
    head = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
            "property float x\nproperty float y\nproperty float z\nelement face %d\n"
            "property list uchar int vertex_indices\nend_header\n"
            % ((side + 1) ** 2, 2 * side * side))
    with open(path, "wb") as out:
        out.write(head.encode() + points.tobytes() + bytes(faces))


def on_a_terminal(args):
    """(status, seconds the run took, [(seconds, bytes)] of its standard
    error, a pseudo-terminal) of xyzkit with args."""
    master, slave = pty.openpty()
    start = time.monotonic()
    try:
        process = subprocess.Popen([XYZKIT] + args, env=headless_env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        shown = []
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown.append((time.monotonic() - start, chunk))
        status = process.wait(timeout=120)
    finally:
        os.close(master)
    return status, time.monotonic() - start, shown


class Progress(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="xyzkit-progress-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_a_long_export_shows_the_line_within_its_first_second(self):
        # The smallest grid whose export runs over a second here: grown
        # until it does, and the test fails if none does.
        side = 600
        for _attempt in range(5):
            mesh, out = self.path("grid.ply"), self.path("grid.glb")
            write_grid_ply(mesh, side)
            status, seconds, shown = on_a_terminal(["convert", mesh, out])
            self.assertEqual(status, 0, shown)
            if seconds > 1.0:
                break
            side = int(side * 1.5)
        else:
            self.fail("no export ran over a second, the last of %d faces" % (2 * side * side))
        # The first line of progress, whatever phase it tells (preparing,
        # writing), shows within the first second.
        lines = [(at, chunk) for at, chunk in shown if chunk.startswith(CLEAR + b"xyzkit: ")]
        self.assertTrue(lines, shown)
        self.assertLess(lines[0][0], 1.0, shown)
        text = b"".join(chunk for _at, chunk in shown)
        self.assertIn(CLEAR + b"xyzkit: writing " + out.encode(), text)
        # cleared before the report of what was written
        self.assertIn(CLEAR + b"xyzkit: wrote " + out.encode() + b": ", text)
        self.assertTrue(text.endswith(b" faces, 0 lines\r\n"), text[-80:])

    def test_no_line_shows_before_half_a_second(self):
        cube = os.path.join(os.environ.get("REPO", "."), "samples", "cube")
        for args in (["render", cube, self.path("c.png")],
                     ["render", cube, self.path("c.gif"), "--frames", "2"]):
            with self.subTest(args[2]):
                status, _seconds, shown = on_a_terminal(args)
                self.assertEqual(status, 0, shown)
                self.assertTrue(all(at >= 0.5 for at, _chunk in shown), shown)


if __name__ == "__main__":
    unittest.main()
