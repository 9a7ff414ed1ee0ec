"""The arrays of a reading are the library's memory: their data pointers
are where the library's vectors held the data, nothing owns a second copy,
the memory goes when the last array goes, and the peak of a reading stays
within 1.2 times the arrays.  The interpreter lock is released while a
file is read: two threads read two files in about the time of one."""

import gc
import json
import os
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import xyzio
from xyzio import _xyzio

HERE = os.path.dirname(os.path.abspath(__file__))
SANITIZED = os.environ.get("XYZIO_TEST_SANITIZED") == "1"


def sphere(rings, around):
    """A closed sphere of rings x around points and twice as many triangles."""
    lat = np.linspace(0, np.pi, rings + 2)[1:-1]
    lon = np.linspace(0, 2 * np.pi, around, endpoint=False)
    la, lo = np.meshgrid(lat, lon, indexing="ij")
    points = np.stack([np.sin(la) * np.cos(lo), np.sin(la) * np.sin(lo), np.cos(la)],
                      -1).reshape(-1, 3)
    start = np.arange(rings - 1)[:, None] * around
    step = np.arange(around)[None, :]
    a = (start + step).ravel()
    b = (start + (step + 1) % around).ravel()
    triangles = np.concatenate([np.stack([a, b, b + around], 1),
                                np.stack([a, b + around, a + around], 1)])
    return points, triangles


ARRAYS = ("points", "face_indices", "face_offsets", "colors")


def data_pointer(array):
    return array.__array_interface__["data"][0]


@pytest.mark.parametrize("name,options", [("m.ply", {}), ("m.ply", {"ascii": True}),
                                          ("m.obj", {}), ("m.off", {}), ("m.stl", {}),
                                          ("m.xyz", {})])
def test_arrays_are_the_library_memory(folder, name, options):
    points, triangles = sphere(20, 30)
    colors = None if name in ("m.stl", "m.xyz") else np.tile([0.5, 0.25, 1.0], (len(points), 1))
    path = os.path.join(folder, name)
    xyzio.write(path, points=points, triangles=triangles, colors=colors, **options)
    gc.collect()
    live = _xyzio.live_meshes()
    mesh = xyzio.read(path)
    library = xyzio._library_pointers(mesh)
    arrays = {"points": mesh.points, "face_indices": mesh.faces.indices,
              "face_offsets": mesh.faces.offsets, "colors": mesh.colors}
    for what in ARRAYS:
        if arrays[what] is None:
            continue
        assert data_pointer(arrays[what]) == library[what], what
        assert not arrays[what].flags.owndata, what
        assert type(arrays[what].base).__name__ == "PyCapsule", what
    assert np.shares_memory(mesh.triangles, mesh.faces.indices)
    # The library's memory lives as long as any array of it, and no longer.
    triangles_view = mesh.triangles
    assert _xyzio.live_meshes() == live + 1
    del mesh, arrays
    gc.collect()
    assert _xyzio.live_meshes() == live + 1
    assert triangles_view.sum() > 0
    del triangles_view
    gc.collect()
    assert _xyzio.live_meshes() == live


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's shadow memory is counted as the process's")
@pytest.mark.parametrize("name,options", [("s.ply", {}), ("s.ply", {"ascii": True}),
                                          ("s.obj", {}), ("s.off", {}), ("s.xyz", {})])
def test_peak_memory_within_the_arrays(folder, name, options):
    points, triangles = sphere(500, 1000)
    path = os.path.join(folder, name)
    xyzio.write(path, points=points, triangles=triangles, **options)
    run = subprocess.run([sys.executable, os.path.join(HERE, "memory_probe.py"), path],
                         capture_output=True, text=True, timeout=120, check=True)
    figures = json.loads(run.stdout)
    print(name, options, figures)
    assert figures["arrays"] >= 500000 * 24 + 998000 * 16
    assert figures["peak"] <= 1.2 * figures["arrays"], figures


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def test_two_threads_read_at_once(folder):
    points, triangles = sphere(500, 1000)
    paths = [os.path.join(folder, name) for name in ("a.obj", "b.obj")]
    for path in paths:
        xyzio.write(path, points=points, triangles=triangles)

    def one():
        xyzio.read(paths[0], threads=1)

    def two():
        readers = [threading.Thread(target=xyzio.read, args=(path,), kwargs={"threads": 1})
                   for path in paths]
        for reader in readers:
            reader.start()
        for reader in readers:
            reader.join()

    # Interleaved, so that a busy moment hits both; with the lock held two
    # would never take less than twice one, so more tries on a busy machine
    # only give the true figure a better chance.
    ones, twos = [], []
    while len(ones) < 3 or (min(twos) >= 1.5 * min(ones) and len(ones) < 15):
        ones.append(timed(one))
        twos.append(timed(two))
    print("one file %.3f s, two files on two threads %.3f s (best of %d)"
          % (min(ones), min(twos), len(ones)))
    assert min(twos) < 1.5 * min(ones), (ones, twos)
