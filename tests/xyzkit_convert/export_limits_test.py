"""convert's --memory-limit and --time-limit hold the export through assimp
(glTF, GLB) as they hold the import: it runs in a child process, and
passing a limit is a refusal that names it, with nothing written and no
temporary left.  Runs in every build (the sanitizer build watches the
child's resident size instead of its address space).

XYZKIT names the built program."""

import os
import subprocess
import tempfile
import unittest

from out_of_memory_test import XYZKIT, strip_ply

SECONDS = 120


class export_limits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.model = os.path.join(cls.folder.name, "strip.ply")
        with open(cls.model, "wb") as f:
            f.write(strip_ply())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def refused(self, out, options, reason):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, out)
            run = subprocess.run([XYZKIT, "convert", *options, self.model, path],
                                 capture_output=True, timeout=SECONDS)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertEqual(run.stderr.decode().split("\n")[-2],
                             f"xyzkit: cannot convert {path}: {reason}")
            self.assertEqual(os.listdir(folder), [])

    def test_glb_past_the_memory_limit(self):
        self.refused("o.glb", ["--memory-limit", "64"],
                     "the export needs more memory than the limit of 64 MiB")

    def test_gltf_past_the_memory_limit(self):
        self.refused("o.gltf", ["--memory-limit", "64"],
                     "the export needs more memory than the limit of 64 MiB")

    def test_glb_past_the_time_limit(self):
        self.refused("o.glb", ["--time-limit", "0.001"],
                     "the export took longer than the limit of 0.001 s")

    def test_glb_under_the_limits(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "o.glb")
            run = subprocess.run([XYZKIT, "convert", "--memory-limit", "4096", self.model, path],
                                 capture_output=True, timeout=SECONDS)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(os.listdir(folder), ["o.glb"])
            with open(path, "rb") as f:
                self.assertEqual(f.read(4), b"glTF")


if __name__ == "__main__":
    unittest.main()
