"""What the point cloud tests share: running cloud_dump (tests/tools) and
xyzkit, reading what they print, and reading a binary PLY (what PCL's
pcl_pcd2ply writes) with struct.

Run with CLOUD_DUMP and XYZKIT set to the programs, under Debian's python3
(Open3D lives there)."""

import os
import struct
import subprocess
import tempfile
import unittest

CLOUD_DUMP = os.environ.get("CLOUD_DUMP", "")
XYZKIT = os.environ.get("XYZKIT", "")


def need_programs(test):
    """Fails loudly, never skips, when a program is not given."""
    for name, value in (("CLOUD_DUMP", CLOUD_DUMP), ("XYZKIT", XYZKIT)):
        if not value or not os.access(value, os.X_OK):
            test.fail(name + " names no program: " + repr(value))


class CloudFolder(unittest.TestCase):
    """A test with the programs it needs and a folder of its own:
    path(name, data) names a file there, written with data when given."""

    def setUp(self):
        need_programs(self)
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name, data=None):
        p = os.path.join(self.dir, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p


def dump(kind, path, out=None, option=None):
    """What cloud_dump prints of the file: a dict of its facts, the points
    (tuples of floats), the colours, the normals, the LAS integers; "refused" holds the
    reason of a refusal, "written" the line of the writer."""
    args = [CLOUD_DUMP, kind, path] + ([out] if out else []) + ([option] if option else [])
    run = subprocess.run(args, capture_output=True, text=True, timeout=120)
    facts = {"points": [], "colours": [], "normals": [], "integers": [], "dropped": {},
             "status": run.returncode}
    for line in run.stdout.splitlines():
        key, _, rest = line.partition(" ")
        if key == "v":
            facts["points"].append(tuple(float(w) for w in rest.split()))
        elif key == "c":
            facts["colours"].append(tuple(float(w) for w in rest.split()))
        elif key == "n":
            facts["normals"].append(tuple(float(w) for w in rest.split()))
        elif key == "i":
            facts["integers"].append(tuple(int(w) for w in rest.split()))
        elif key == "dropped":
            what, _, count = rest.rpartition(": ")
            facts["dropped"][what] = int(count)
        elif key == "refused":
            facts["refused"] = rest.partition(": ")[2]
            facts["refused_line"] = int(rest.split(":")[0].split()[1])
        elif key == "colours":
            facts["colour_kind"] = rest
        elif key == "points":
            facts["count"] = int(rest)
        elif line.startswith("not written: "):
            facts["not written"] = line[len("not written: "):]
        else:
            facts[key] = rest
    return facts


def xyzkit(*args, timeout=120):
    """xyzkit's exit status, standard output and standard error."""
    run = subprocess.run([XYZKIT] + list(args), capture_output=True, text=True, timeout=timeout)
    return run.returncode, run.stdout, run.stderr


PLY_TYPES = {"char": "b", "uchar": "B", "short": "h", "ushort": "H", "int": "i", "uint": "I",
             "float": "f", "double": "d"}


def pcl_ply_vertices(path):
    """The vertex records of the binary little-endian PLY that PCL's
    pcl_pcd2ply writes, as dicts of property name to value, read with
    struct.  Its header names red, green and blue as uchar; for some
    clouds each point holds its packed colour there instead, one 4-byte
    word 0xAARRGGBB, which the size of the file tells (the bytes left for
    the vertices once the other elements are counted) and which is read
    as such."""
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").splitlines()
    assert "format binary_little_endian 1.0" in header, header[:3]
    elements = []  # [name, count, [(property, struct type)]]
    for line in header:
        words = line.split()
        if words[:1] == ["element"]:
            elements.append([words[1], int(words[2]), []])
        elif words[:1] == ["property"]:
            assert words[1] != "list", line
            elements[-1][2].append((words[2], PLY_TYPES[words[1]]))
    vertex = [e for e in elements if e[0] == "vertex"][0]
    others = sum(e[1] * struct.calcsize("<" + "".join(t for _, t in e[2]))
                 for e in elements if e[0] != "vertex")
    count, props = vertex[1], vertex[2]
    size = (len(data) - end - others) // count if count else 0
    if size == struct.calcsize("<" + "".join(t for _, t in props)) + 1:
        props = [("packed", "I") if n == "red" else (n, t) for n, t in props
                 if n not in ("green", "blue")]
    layout = "<" + "".join(t for _, t in props)
    assert count == 0 or struct.calcsize(layout) == size, (layout, size)
    records = []
    for k in range(count):
        record = dict(zip((n for n, _ in props), struct.unpack_from(layout, data, end + k * size)))
        if "packed" in record:
            packed = record["packed"]
            record.update(red=(packed >> 16) & 255, green=(packed >> 8) & 255, blue=packed & 255)
        records.append(record)
    return records


def float32(v):
    """v rounded to the nearest 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", v))[0]
