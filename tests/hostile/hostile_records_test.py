"""Hostile OFF, PLY and OBJ files through the library's readers (tests/tools'
mesh_dump), end to end: exact refusals, headers of very many names, and
the memory a refused file costs.

A refused file's address space is limited to twice its size plus 64 MiB
(RLIMIT_AS, on two processors so that the threads' stacks are few): the
readers once made arrays for every record a count or a line promised
before reading one, so that 30 MB of "x" lines behind a count of 15
million points asked for 360 MB.  The sanitizer build (MESH_DUMP_UNLIMITED=1)
cannot run under such a limit, its shadow memory alone being larger: there
the files are read without it, which is said on standard error, and only
the refusals are checked.

Run with MESH_DUMP set to tests/tools' mesh_dump."""

import os
import random
import resource
import subprocess
import sys
import tempfile
import time
import unittest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
UNLIMITED = os.environ.get("MESH_DUMP_UNLIMITED") == "1"
MIB = 1024 * 1024
# Generous: the headers below took 13 and 20 seconds when each name was
# looked for among all the names before it; they take well under a second.
HEADER_SECONDS = 5
SECONDS = 60
GARBAGE_BYTES = 30 * 1000 * 1000


def ply_header(encoding, lines):
    return (b"ply\nformat " + encoding + b" 1.0\nelement vertex 1\nproperty float x\n"
            b"property float y\nproperty float z\n" + b"".join(lines) + b"end_header\n")


def many_properties(n):
    lines = [b"property uchar p%d\n" % i for i in range(n)]
    return ply_header(b"ascii", lines) + b"0 0 0" + b" 7" * n + b"\n"


def many_elements(n):
    lines = [b"element e%d 1\nproperty uchar a\n" % i for i in range(n)]
    return ply_header(b"ascii", lines) + b"0 0 0\n" + b"1\n" * n


def many_elements_then(n, last):
    lines = [b"element e%d 0\n" % i for i in range(n)]
    return ply_header(b"ascii", lines + [last])


class many_names(unittest.TestCase):
    """Headers of hundreds of thousands of names, read in a time linear in
    their size, every refusal the first fault in file order."""

    def dump(self, kind, data):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in." + kind)
            with open(path, "wb") as f:
                f.write(data)
            start = time.monotonic()
            run = subprocess.run([MESH_DUMP, kind, path], capture_output=True,
                                 timeout=HEADER_SECONDS)
            print("%d bytes read in %.3f s" % (len(data), time.monotonic() - start),
                  file=sys.stderr)
            self.assertEqual(run.stderr, b"")
            return run.returncode, run.stdout.decode().splitlines()

    def test_200000_properties_are_each_named_as_dropped_in_order(self):
        status, lines = self.dump("ply", many_properties(200000))
        self.assertEqual(status, 0)
        dropped = [line for line in lines if line.startswith("dropped ")]
        self.assertEqual(dropped, ["dropped vertex property p%d: 1" % i for i in range(200000)])

    def test_100000_elements_are_each_named_as_dropped_in_order(self):
        status, lines = self.dump("ply", many_elements(100000))
        self.assertEqual(status, 0)
        dropped = [line for line in lines if line.startswith("dropped ")]
        self.assertEqual(dropped, ["dropped element e%d: 1" % i for i in range(100000)])

    def test_a_second_face_element_after_100000_is_refused_at_its_line(self):
        data = many_elements_then(100000, b"element face 0\nelement face 0\n")
        status, lines = self.dump("ply", data)
        self.assertEqual(status, 1)
        self.assertEqual(lines, ["refused line 100008: a second face element"])

    def test_the_first_fault_in_file_order_is_told(self):
        data = many_elements_then(100000, b"property blob b\nelement vertex 0\n")
        status, lines = self.dump("ply", data)
        self.assertEqual(status, 1)
        self.assertEqual(lines, ['refused line 100007: unknown property type blob'])


def garbage_off():
    return b"OFF\n%d 0 0\n" % (GARBAGE_BYTES // 2) + b"x\n" * (GARBAGE_BYTES // 2)


def garbage_ascii_ply():
    return (b"ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
            b"property float z\nend_header\n" % (GARBAGE_BYTES // 2)
            + b"x\n" * (GARBAGE_BYTES // 2))


def garbage_obj():
    return b"v\n" * (GARBAGE_BYTES // 2)


def garbage_binary_ply():
    faces = GARBAGE_BYTES // 4
    head = (b"ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
            b"property float y\nproperty float z\nelement face %d\n"
            b"property list uchar uchar vertex_indices\nend_header\n" % faces)
    # A sound first face, then bytes that are no faces of these points.
    return head + bytes(12 * 3) + bytes([3, 0, 1, 2]) + bytes([3, 0, 1, 200]) * (faces - 1)


def bad_first_face_binary_ply():
    faces = GARBAGE_BYTES // 4
    head = (b"ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
            b"property float y\nproperty float z\nelement face %d\n"
            b"property list uchar uchar vertex_indices\nend_header\n" % faces)
    return head + bytes(12 * 3) + bytes([3, 255, 255, 255]) * faces


def faces_of_garbage_off():
    return b"OFF\n3 %d 0\n0 0 0\n1 0 0\n0 1 0\n" % (GARBAGE_BYTES // 8) + b"3 0 1 x\n" * (
        GARBAGE_BYTES // 8)


# Sound and short records in turn, over many parts: whatever room the
# readers make, the first fault is the one told.
def sound_and_short_off():
    return b"OFF\n1000000 0 0\n" + b"0 0 0\n1\n" * 500000


def sound_and_short_ply():
    return (b"ply\nformat ascii 1.0\nelement vertex 1000000\nproperty float x\n"
            b"property float y\nproperty float z\nend_header\n" + b"0 0 0\n1\n" * 500000)


# Points of two doubles' bytes a character of text, a short one near the
# start: the arrays of all of them would take four times the file.
def short_points_off():
    return b"OFF\n5000000 0 0\n0 0 0\n1\n" + b"0 0 0\n" * 4999998


def short_points_ply():
    return (b"ply\nformat ascii 1.0\nelement vertex 5000000\nproperty float x\n"
            b"property float y\nproperty float z\nend_header\n0 0 0\n1\n"
            + b"0 0 0\n" * 4999998)


# Points of three doubles' bytes a character (eight bytes of "v 0 0 0\n"
# for 24): 40 MB, so that all their arrays and the file would pass the
# limit.
def short_points_obj():
    return b"v 0 0 0\nv 1\n" + b"v 0 0 0\n" * 5000000


def sound_then_short_obj():
    return b"v 0 0 0\n" * 500000 + b"v 1\n" * 500000


ROWS = [
    ("off", "30 MB of x lines behind a count of 15 million points", garbage_off,
     "refused line 3: point 0 needs three coordinates"),
    ("ply", "30 MB of x lines behind a vertex count of 15 million", garbage_ascii_ply,
     "refused line 8: x is no float value"),
    ("obj", "30 MB of v lines", garbage_obj,
     "refused line 1: point 1 has 0 numbers, and a point needs x y z"),
    ("ply", "30 MB of faces after a sound one, binary", garbage_binary_ply,
     # The second face starts at byte 177 (header) + 36 (points) + 4.
     "refused line 0: at byte 217: face 1 corner 3 refers to point 200, and there are 3 "
     "points"),
    ("ply", "30 MB of faces, binary, the first already refused", bad_first_face_binary_ply,
     "refused line 0: at byte 213: face 0 corner 1 refers to point 255, and there are 3 "
     "points"),
    ("off", "30 MB of triangles of a corner x", faces_of_garbage_off,
     "refused line 6: face 0 corner 3 is not an integer"),
    ("off", "30 MB of short points, one near the start shorter", short_points_off,
     "refused line 4: point 1 needs three coordinates"),
    ("ply", "30 MB of short vertices, one near the start shorter", short_points_ply,
     "refused line 9: vertex 1 ends before its property y"),
    ("obj", "40 MB of short points, one near the start shorter", short_points_obj,
     "refused line 2: point 2 has 1 number, and a point needs x y z"),
    ("off", "sound and short points in turn", sound_and_short_off,
     "refused line 4: point 1 needs three coordinates"),
    ("ply", "sound and short vertices in turn", sound_and_short_ply,
     "refused line 9: vertex 1 ends before its property y"),
    ("obj", "4 MB of points, then short ones", sound_then_short_obj,
     "refused line 500001: point 500,001 has 1 number, and a point needs x y z"),
]


def limited(size):
    """Two processors, and an address space of twice size plus 64 MiB."""
    def limit():
        allowed = sorted(os.sched_getaffinity(0))
        os.sched_setaffinity(0, allowed[:2])
        if not UNLIMITED:
            bound = 2 * size + 64 * MIB
            resource.setrlimit(resource.RLIMIT_AS, (bound, bound))
    return limit


class refused_files(unittest.TestCase):
    """Files refused within twice their size plus 64 MiB of address space."""

    @classmethod
    def setUpClass(cls):
        if UNLIMITED:
            print("hostile_records: address space NOT limited (sanitizer build); "
                  "only the refusals are checked", file=sys.stderr)

    def test_rows(self):
        for kind, name, make, expected in ROWS:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "in." + kind)
                with open(path, "wb") as f:
                    f.write(make())
                run = subprocess.run([MESH_DUMP, kind, path], capture_output=True,
                                     timeout=SECONDS, preexec_fn=limited(os.path.getsize(path)))
                self.assertEqual(run.stderr, b"")
                self.assertEqual((run.returncode, run.stdout.decode()), (1, expected + "\n"))


if __name__ == "__main__":
    if not MESH_DUMP:
        sys.exit("MESH_DUMP is not set")
    unittest.main()
