"""What the tests of the Python module xyzio share: the C++ reading of a
file (tests/tools' mesh_dump, named by MESH_DUMP) and the same text made
from what xyzio.read gives, so that the two readings compare as text.

Run by ctest with PYTHONPATH naming the built package (BUILD/python) and
MESH_DUMP set; REPO names the source tree."""

import os
import subprocess

import pytest

MESH_DUMP = os.environ.get("MESH_DUMP", "")
REPO = os.environ.get("REPO", os.path.join(os.path.dirname(__file__), "..", ".."))
KINDS = {None: "none", "bytes": "bytes", "reals": "reals"}


def cpp_reading(kind, path):
    """(refused, text) of mesh_dump: the C++ reader's mesh or its refusal."""
    if not os.access(MESH_DUMP, os.X_OK):
        raise RuntimeError("MESH_DUMP names no program: %r" % MESH_DUMP)
    run = subprocess.run([MESH_DUMP, kind, path], capture_output=True, timeout=60)
    if run.returncode not in (0, 1) or run.stderr:
        raise RuntimeError("mesh_dump %s %s: status %d, %r" % (kind, path, run.returncode,
                                                                run.stderr[-300:]))
    # C's printf writes a NaN of either sign as "nan" or "-nan"; Python's
    # "%.17g" writes "nan".
    text = run.stdout.decode("latin-1").replace("-nan", "nan")
    return run.returncode == 1, text


def python_reading(mesh):
    """mesh as mesh_dump prints a mesh (tests/tools/mesh_dump.cpp)."""
    out = ["points %d" % len(mesh.points), "faces %d" % len(mesh.faces),
           "lines %d" % len(mesh.lines)]
    alpha = " alpha" if mesh.colors is not None and mesh.colors.shape[1] == 4 else ""
    out.append("colours %s%s" % (KINDS[mesh.color_kind], alpha))
    out.append("floats %d" % (1 if mesh.floats else 0))
    out.append("normals %s" % (mesh.normal_kind or "none"))
    out += ["dropped %s: %d" % item for item in mesh.source["dropped"].items()]
    out += ["v %.17g %.17g %.17g" % tuple(p) for p in mesh.points.tolist()]
    if mesh.colors is not None:
        out += ["c " + " ".join("%.17g" % v for v in c) for c in mesh.colors.tolist()]
    if mesh.normals is not None:
        out += ["n %.17g %.17g %.17g" % tuple(n) for n in mesh.normals.tolist()]
    for word, items in (("f", mesh.faces), ("l", mesh.lines)):
        offsets, indices = items.offsets.tolist(), items.indices.tolist()
        out += [" ".join([word] + [str(i) for i in indices[offsets[k]:offsets[k + 1]]])
                for k in range(len(offsets) - 1)]
    return "".join(line + "\n" for line in out)


@pytest.fixture
def folder(tmp_path):
    return str(tmp_path)
