"""Hostile OBJ and STL files through the library's readers and writers.

Each row is a file and what must come of it: read (None), or refused with
a reason holding the given text.  Every run must end within its time
limit, by exit (no signal), with standard error empty (no sanitizer
report); a refused file must leave nothing behind where its mesh would
have been written.  Outside the sanitizer build the readers run with
their address space limited to 1 GiB, so a reader that allocates what a
lying count asks for fails.

Run with MESH_DUMP set to tests/tools' mesh_dump (MESH_DUMP_UNLIMITED=1
in the sanitizer build)."""

import os
import random
import resource
import struct
import subprocess
import tempfile
import unittest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
SECONDS = 20
TEN_MB = 10 * 1024 * 1024

CUBE_OBJ = (b"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
            b"f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n")
FACET = (b"facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
         b"endloop\nendfacet\n")
ASCII_STL = b"solid s\n" + FACET + FACET.replace(b"0 1 0\n", b"1 1 0\n") + b"endsolid s\n"


def binary_stl(n, count=None, seed=None):
    rng = random.Random(seed)
    out = b"solid binary".ljust(80, b" ") + struct.pack("<I", n if count is None else count)
    for t in range(n):
        if seed is None:
            out += struct.pack("<12fH", 0, 0, 1, t, 0, 0, t + 1, 0, 0, t, 1, 0, 0)
        else:
            out += bytes(rng.getrandbits(8) for _ in range(50))
    return out


def garbage(n, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(n))


def cuts(data, marks):
    """The file cut just after each mark's first occurrence."""
    return [(m, data[:data.index(m) + len(m)]) for m in marks]


ROWS = [
    # OBJ
    ("obj", "one byte", b"v", "point 1 has 0 numbers"),
    ("obj", "one NUL byte", b"\0", "the line holds no OBJ statement"),
    ("obj", "empty", b"", None),
    ("obj", "a 10 MB number", b"v " + b"7" * TEN_MB + b" 0 0\n", "not finite"),
    ("obj", "a 10 MB fraction", b"v 0." + b"3" * TEN_MB + b" 0 0\n", None),
    ("obj", "a 10 MB run of blanks", b"v" + b" " * TEN_MB + b"1 2 3\n", None),
    ("obj", "a 10 MB comment", b"#" + b"x" * TEN_MB + b"\n" + CUBE_OBJ, None),
    ("obj", "a 10 MB word", b"v 0 0 0\nf " + b"1/" * (TEN_MB // 2) + b"\n",
     "is not a point reference"),
    ("obj", "a million continuations", b"v 1 \\\n" * 1000000 + b"2 3\n",
     'point 1: "v" is not a number'),
    ("obj", "a million empty continuations", b"v 1 2 3" + b"\\\n" * 1000000 + b"\n", None),
    ("obj", "a face of a million corners", b"v 0 0 0\nf" + b" 1" * 1000000 + b"\n", None),
    ("obj", "a reference beyond 2^32", CUBE_OBJ + b"f 1 2 4294967297\n", "refers to point"),
    ("obj", "a reference below -2^31", CUBE_OBJ + b"f 1 2 -2147483649\n", "refers to point"),
    ("obj", "a reference of 40 digits", CUBE_OBJ + b"f 1 2 " + b"9" * 40 + b"\n",
     "refers to point"),
    ("obj", "a reference to a later point", b"f 1 2 3\n" + CUBE_OBJ, "0 points before it"),
    ("obj", "garbage behind a cube", CUBE_OBJ + garbage(100000, 1), "the line holds no OBJ"),
    ("obj", "garbage alone", garbage(100000, 2), "no OBJ statement"),
] + [("obj", "cut after " + m.decode().strip(), d, None)
     for m, d in cuts(CUBE_OBJ, [b"v 0 0", b"v 1 1 1\n", b"f 1 2", b"f 4 1 5 8"])
     if not d.endswith(b"v 0 0") and not d.endswith(b"f 1 2")] + [
    ("obj", "cut inside a point", CUBE_OBJ[:CUBE_OBJ.index(b"v 0 0 0") + 5], "2 numbers"),
    ("obj", "cut inside a face", CUBE_OBJ[:CUBE_OBJ.index(b"f 1 2") + 5], "2 corners"),
    # Large enough to be read in parts on several threads.
    ("obj", "4 MB of points, then a point not yet read",
     b"v 0 0 0\n" * 500000 + b"f 1 2 500001\n", "refers to point 500001"),
    ("obj", "garbage between 4 MB of points and faces",
     b"v 0 0 0\n" * 500000 + garbage(1000, 5) + b"f -3 -2 -1\n" * 400000, "no OBJ statement"),
    ("obj", "4 MB of faces counting back",
     b"v 0 0 0\nv 1 0 0\nv 0 1 0\n" + b"f -3 -2 -1\n" * 400000, None),
    ("obj", "a million segments in one polyline",
     b"v 0 0 0\n" * 1000 + b"".join(b"l %d %d\n" % (i % 1000 + 1, (i + 1) % 1000 + 1)
                                    for i in range(1000000)), None),
    # STL
    ("stl", "one byte", b"s", "too few for a binary STL"),
    ("stl", "empty", b"", "the file has 0 bytes"),
    ("stl", "a header alone", binary_stl(0), None),
    ("stl", "a count of 2^32 - 1 in 1 KB", binary_stl(20, count=0xFFFFFFFF),
     "the header counts 4,294,967,295 triangles"),
    ("stl", "a count that says more", binary_stl(20, count=21), "the header counts 21"),
    ("stl", "a count that says fewer", binary_stl(20, count=19), "the header counts 19"),
    ("stl", "cut in the header", binary_stl(20)[:50], "found the end of the file"),
    ("stl", "cut in an unnamed header", b"\0" * 50, "too few for a binary STL"),
    ("stl", "cut in a triangle", binary_stl(20)[:84 + 50 * 7 + 13], "the header counts 20"),
    ("stl", "garbage behind a sound header", binary_stl(20000, seed=3), None),
    ("stl", "a 10 MB solid name", b"solid " + b"n" * TEN_MB + b"\n" + FACET + b"endsolid\n",
     None),
    ("stl", "a 10 MB number", b"solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 "
     + b"9" * TEN_MB + b"\n", "not finite"),
    ("stl", "a 10 MB word", b"solid s\n" + b"f" * TEN_MB + b"\n", 'found "ffff'),
    ("stl", "solid then garbage", b"solid " + garbage(100000, 4), "at byte 80"),
] + [("stl", "ASCII cut after " + m.decode().strip(), d, "found the end of the file")
     for m, d in cuts(ASCII_STL, [b"solid s\n", b"facet normal 0 0", b"outer loop",
                                  b"vertex 1 0 0", b"endloop", b"endfacet\n"])]


def limit_memory():
    if os.environ.get("MESH_DUMP_UNLIMITED") != "1":
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


class hostile_meshes(unittest.TestCase):
    def run_row(self, kind, data, expected):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in." + kind)
            out_folder = os.path.join(folder, "out")
            os.mkdir(out_folder)
            with open(path, "wb") as f:
                f.write(data)
            run = subprocess.run([MESH_DUMP, kind, path, os.path.join(out_folder, "m." + kind)],
                                 capture_output=True, timeout=SECONDS, preexec_fn=limit_memory)
            self.assertGreaterEqual(run.returncode, 0, "ended by a signal")
            self.assertEqual(run.stderr, b"")
            last = run.stdout.splitlines()[-1].decode("latin-1") if run.stdout else ""
            if expected is None:
                # Read; written too unless the format cannot hold it.
                self.assertFalse(last.startswith("refused"), last)
                self.assertTrue(run.returncode == 0 or last.startswith("not written"), last)
            else:
                self.assertEqual(run.returncode, 1)
                self.assertTrue(last.startswith("refused line "), last)
                self.assertIn(expected, last)
            if run.returncode != 0:
                self.assertEqual(os.listdir(out_folder), [], "a refusal left a file behind")

    def test_rows(self):
        for kind, name, data, expected in ROWS:
            with self.subTest(kind=kind, name=name):
                self.run_row(kind, data, expected)


if __name__ == "__main__":
    unittest.main()
