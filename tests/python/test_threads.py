"""xyzio.read(..., threads=N) passes the count to every reader that takes
one (PLY, OFF, OBJ, STL): one thread and four give identical arrays, and a
broken file the same error; the readers that take no count refuse one."""

import os

import numpy as np
import pytest

import xyzio


def grid_mesh(n):
    """An n by n grid of points with two triangles to a square and a colour
    to a point, values that need all 17 digits."""
    u, v = np.meshgrid(np.arange(n, dtype=np.float64), np.arange(n, dtype=np.float64))
    points = np.stack([u.ravel() / 3, v.ravel() / 7, np.sin(u.ravel() * v.ravel())], axis=1)
    k = (np.arange(n - 1)[None, :] + n * np.arange(n - 1)[:, None]).ravel()
    triangles = np.concatenate([np.stack([k, k + 1, k + n], 1), np.stack([k + 1, k + n + 1, k + n], 1)])
    colors = (np.arange(3 * n * n).reshape(-1, 3) % 256).astype(np.float64)
    return points, triangles.astype(np.int32), colors


# (file name, write options, whether it keeps colours)
FILES = [("m.ply", {"ascii": True}, True), ("m.ply", {}, True),
         ("m.ply", {"big_endian": True}, True), ("m.off", {}, True), ("m.obj", {}, False),
         ("m.stl", {"ascii": True}, False), ("m.stl", {}, False)]


def arrays(mesh):
    out = [mesh.points, mesh.faces.indices, mesh.faces.offsets, mesh.lines.indices,
           mesh.lines.offsets]
    return out + ([mesh.colors] if mesh.colors is not None else [])


@pytest.mark.parametrize("name, options, coloured", FILES,
                         ids=["%s-%s" % (f[0], "-".join(f[1]) or "default") for f in FILES])
def test_one_thread_and_four_read_the_same(folder, name, options, coloured):
    points, triangles, colors = grid_mesh(120)
    path = os.path.join(folder, name)
    xyzio.write(path, points=points, triangles=triangles, colors=colors if coloured else None,
                **options)
    one, four, chosen = (xyzio.read(path, threads=t) for t in (1, 4, None))
    assert len(one.faces) == len(triangles)
    for a, b, c in zip(arrays(one), arrays(four), arrays(chosen)):
        assert a.dtype == b.dtype and np.array_equal(a, b, equal_nan=True)
        assert np.array_equal(a, c, equal_nan=True)
    assert one.source == four.source


# (file, write options, the start of the line to break, what it becomes)
BROKEN = [("m.ply", {"ascii": True}, "3 ", "3 0 1 999999"), ("m.off", {}, "3 ", "3 0 1 999999"),
          ("m.obj", {}, "f ", "f 1 2 999999"), ("m.stl", {"ascii": True}, "vertex", "vertex 1 x 2")]


@pytest.mark.parametrize("name, options, start, bad", BROKEN, ids=[b[0] for b in BROKEN])
def test_one_thread_and_four_refuse_the_same(folder, name, options, start, bad):
    """A line near the end broken: the same message and line."""
    points, triangles, _ = grid_mesh(60)
    path = os.path.join(folder, name)
    xyzio.write(path, points=points, triangles=triangles, **options)
    text = open(path).read().splitlines()
    at = max(k for k, line in enumerate(text) if line.strip().startswith(start)) - 2
    text[at] = bad
    with open(path, "w") as f:
        f.write("\n".join(text) + "\n")
    errors = []
    for threads in (1, 4):
        with pytest.raises(xyzio.Error) as raised:
            xyzio.read(path, threads=threads)
        errors.append((raised.value.message, raised.value.line, raised.value.byte))
    assert errors[0] == errors[1]
    assert errors[0][1] == at + 1


@pytest.mark.parametrize("name", ["c.pcd", "c.xyzn", "c.xyz"])
def test_readers_without_a_count_refuse_one(folder, name):
    path = os.path.join(folder, name)
    xyzio.write(path, points=np.zeros((2, 3)))
    assert len(xyzio.read(path, threads=1).points) == 2
    with pytest.raises(ValueError, match="threads"):
        xyzio.read(path, threads=4)
