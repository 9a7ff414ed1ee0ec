"""XYZIO_THREADS chooses the threads of the library's readers and writers
in xyzkit: convert gives the same bytes, report and status whatever it
says (unset, 1, 3, or not a count), for files large enough to be read in
parts, sound or refused late.

XYZKIT names the built program."""

import math
import os
import struct
import subprocess
import tempfile
import unittest

XYZKIT = os.environ["XYZKIT"]
ROWS, COLUMNS = 150, 400  # 60,000 points: each file some megabytes


def grid():
    points = [(c * 0.125, r * 0.375, math.sin(r + 0.1 * c))
              for r in range(ROWS) for c in range(COLUMNS)]
    faces = []
    for r in range(ROWS - 1):
        for c in range(COLUMNS - 1):
            a, b = r * COLUMNS + c, r * COLUMNS + c + 1
            faces += [(a, b, b + COLUMNS), (a, b + COLUMNS, a + COLUMNS)]
    return points, faces


def binary_ply(points, faces, kind="d"):
    name = "double" if kind == "d" else "float"
    head = ("ply\nformat binary_little_endian 1.0\n"
            f"element vertex {len(points)}\n"
            f"property {name} x\nproperty {name} y\nproperty {name} z\n"
            f"element face {len(faces)}\nproperty list uchar int vertex_indices\nend_header\n")
    body = b"".join(struct.pack("<3" + kind, *p) for p in points)
    body += b"".join(struct.pack("<B3i", 3, *f) for f in faces)
    return head.encode() + body


def ascii_ply(points, faces):
    head = ("ply\nformat ascii 1.0\n"
            f"element vertex {len(points)}\n"
            "property double x\nproperty double y\nproperty double z\n"
            f"element face {len(faces)}\nproperty list uchar int vertex_indices\nend_header\n")
    return (head + "".join("%r %r %r\n" % p for p in points)
            + "".join("3 %d %d %d\n" % f for f in faces)).encode()


def obj(points, faces):
    return ("".join("v %r %r %r\n" % p for p in points)
            + "".join("f %d %d %d\n" % (a + 1, b + 1, c + 1) for a, b, c in faces)).encode()


def binary_stl(points, faces):
    out = [b"\0" * 80, struct.pack("<I", len(faces))]
    for f in faces:
        corners = [c for k in f for c in points[k]]
        out.append(struct.pack("<12fH", 0, 0, 1, *corners, 0))
    return b"".join(out)


class Threads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        points, faces = grid()
        bad = faces[:-5] + [(0, 1, len(points) + 3)] + faces[-4:]
        cls.inputs = {
            "doubles.ply": binary_ply(points, faces),
            "floats.ply": binary_ply(points, faces, "f"),
            "ascii.ply": ascii_ply(points, faces),
            "mesh.obj": obj(points, faces),
            "mesh.stl": binary_stl(points, faces),
            "late.ply": binary_ply(points, bad),
            "late.obj": obj(points, bad),
        }
        for name, data in cls.inputs.items():
            with open(os.path.join(cls.work.name, name), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def convert(self, name, threads):
        """status, report and the bytes of each file written, converting
        name to our set with XYZIO_THREADS as given (None: unset)."""
        env = {k: v for k, v in os.environ.items() if k != "XYZIO_THREADS"}
        if threads is not None:
            env["XYZIO_THREADS"] = threads
        out = os.path.join(self.work.name, "out-%s" % threads)
        os.makedirs(out, exist_ok=True)
        for f in os.listdir(out):
            os.remove(os.path.join(out, f))
        run = subprocess.run([XYZKIT, "convert", os.path.join(self.work.name, name),
                              os.path.join(out, "set.xyz")],
                             capture_output=True, env=env, timeout=120)
        written = {}
        for f in sorted(os.listdir(out)):
            with open(os.path.join(out, f), "rb") as g:
                written[f] = g.read()
        return run.returncode, run.stdout, run.stderr.replace(out.encode(), b"OUT"), written

    def check(self, name, sound):
        first = self.convert(name, None)
        self.assertEqual(first[0], 0 if sound else 1, first[2])
        self.assertEqual(bool(first[3]), sound, first[2])
        for threads in ("1", "3", "x"):
            with self.subTest(threads=threads):
                self.assertEqual(self.convert(name, threads), first)

    def test_binary_ply_of_doubles(self):
        self.check("doubles.ply", True)

    def test_binary_ply_of_floats(self):
        self.check("floats.ply", True)

    def test_ascii_ply(self):
        self.check("ascii.ply", True)

    def test_obj(self):
        self.check("mesh.obj", True)

    def test_binary_stl(self):
        self.check("mesh.stl", True)

    def test_a_reference_refused_near_the_end_of_a_ply(self):
        self.check("late.ply", False)

    def test_a_reference_refused_near_the_end_of_an_obj(self):
        self.check("late.obj", False)


if __name__ == "__main__":
    unittest.main()
