"""What xyzio.write refuses, and that a refused write leaves nothing on
disk: a reference outside the points, a colour beyond a byte, a shape that
does not fit, a dtype it does not take are ValueErrors naming the element;
what the library's writer refuses is xyzio.Error; a folder that cannot
take the file is OSError.  A file replaced keeps its mode, and a link its
target."""

import os
import stat

import numpy as np
import pytest

import xyzio

POINTS = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], dtype=np.float64)
TRIANGLES = np.array([[0, 1, 2], [1, 3, 2]])

# (what, arrays, format, the ValueError's text)
REFUSALS = [
    ("a triangle beyond the points", {"triangles": [[0, 1, 2], [1, 4, 2]]}, "ply",
     "face 1 corner 2 refers to point 4, and there are 4 points"),
    ("a negative reference", {"indices": [0, 1, 2, -1], "offsets": [0, 3, 4]}, "obj",
     "face 1 corner 1 refers to point -1, and there are 4 points"),
    ("a line beyond the points", {"line_indices": [0, 9], "line_offsets": [0, 2]}, "ply",
     "line 0 corner 2 refers to point 9, and there are 4 points"),
    ("a reference beyond a thousand points",
     {"points": np.zeros((1000, 3)), "triangles": [[0, 1, 1000]]}, "obj",
     "face 0 corner 3 refers to point 1000, and there are 1,000 points"),
    ("an int64 reference beyond int32", {"triangles": np.array([[0, 1, 2**40]])}, "off",
     "face 0 corner 3 refers to point 1099511627776"),
    ("offsets that end short", {"indices": [0, 1, 2, 3], "offsets": [0, 3]}, "ply",
     "face offsets: from 0 to 4 references, not 0 to 3"),
    ("offsets that go back", {"indices": [0, 1, 2, 3], "offsets": [0, 3, 2, 4]}, "ply",
     "face offsets: face 1 ends before it starts"),
    ("a colour beyond a byte", {"triangles": TRIANGLES,
                                "colors": np.array([[0, 0, 0], [1, 2, 3], [300, 0, 0],
                                                    [4, 5, 6]])}, "ply",
     "colors: point 2 has 300, beyond a byte"),
    ("a byte colour that is no integer", {"colors": np.full((4, 3), 0.5),
                                          "color_kind": "bytes"}, "xyz",
     "colors: point 0 has 0.5, beyond a byte"),
    ("colours not one a point", {"colors": np.zeros((3, 3), np.uint8)}, "ply",
     "colors: shape (4, 3) or (4, 4), one for each point, not (3, 3)"),
    ("points of two columns", {"points": np.zeros((4, 2))}, "ply",
     "points: shape (n, 3), not (4, 2)"),
    ("integer points", {"points": np.zeros((4, 3), np.int64)}, "ply",
     "points: float32 or float64, not int64"),
    ("triangles of four corners", {"triangles": np.zeros((2, 4), np.int32)}, "stl",
     "triangles: shape (m, 3), not (2, 4)"),
    ("real references", {"triangles": np.zeros((2, 3))}, "ply",
     "triangles: integers (int32 or int64), not float64"),
    ("our set of faces and lines", {"triangles": TRIANGLES, "line_indices": [0, 1],
                                    "line_offsets": [0, 2]}, "xyz",
     "our set holds faces or lines, not both"),
]


def assert_nothing_in(folder):
    assert os.listdir(folder) == []


@pytest.mark.parametrize("what,arrays,extension,message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refused_before_anything_is_written(folder, what, arrays, extension, message):
    arrays = dict(arrays)
    arrays.setdefault("points", POINTS)
    with pytest.raises(ValueError) as raised:
        xyzio.write(os.path.join(folder, "m." + extension), **arrays)
    assert message in str(raised.value)
    assert_nothing_in(folder)


@pytest.mark.parametrize("extension", ["ply", "obj", "off", "stl", "xyz"])
def test_library_refusal_writes_nothing(folder, extension):
    points = POINTS.copy()
    points[3, 1] = np.nan
    path = os.path.join(folder, "m." + extension)
    with pytest.raises(xyzio.Error) as raised:
        xyzio.write(path, points=points, triangles=TRIANGLES)
    assert "point 3" in raised.value.message.lower() and raised.value.path is not None
    assert_nothing_in(folder)


def test_stl_holds_triangles_only(folder):
    with pytest.raises(xyzio.Error):
        xyzio.write(os.path.join(folder, "m.stl"), points=POINTS, indices=[0, 1, 3, 2],
                    offsets=[0, 4])
    assert_nothing_in(folder)


def test_replaced_file_keeps_mode_and_link(folder):
    target = os.path.join(folder, "target.ply")
    link = os.path.join(folder, "link.ply")
    with open(target, "w") as f:
        f.write("old")
    os.chmod(target, 0o640)
    os.symlink("target.ply", link)
    xyzio.write(link, points=POINTS, triangles=TRIANGLES)
    assert os.path.islink(link)
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o640
    assert xyzio.read(target).triangles.tolist() == TRIANGLES.tolist()
    assert sorted(os.listdir(folder)) == ["link.ply", "target.ply"]


def test_old_file_stays_on_a_refusal(folder):
    path = os.path.join(folder, "m.obj")
    xyzio.write(path, points=POINTS, triangles=TRIANGLES)
    before = open(path, "rb").read()
    with pytest.raises(ValueError):
        xyzio.write(path, points=POINTS, triangles=[[0, 1, 7]])
    points = POINTS.copy()
    points[0, 0] = np.inf
    with pytest.raises(xyzio.Error):
        xyzio.write(path, points=points, triangles=TRIANGLES)
    assert open(path, "rb").read() == before
    assert os.listdir(folder) == ["m.obj"]


def test_folder_that_cannot_take_the_file(folder):
    with pytest.raises(FileNotFoundError) as raised:
        xyzio.write(os.path.join(folder, "none", "m.ply"), points=POINTS)
    assert raised.value.errno == 2


def test_arguments(folder):
    path = os.path.join(folder, "m.ply")
    mesh = xyzio.Mesh(POINTS)
    with pytest.raises(ValueError, match="not both"):
        xyzio.write(path, mesh, points=POINTS)
    with pytest.raises(ValueError, match="unknown format"):
        xyzio.write(os.path.join(folder, "m.dae"), points=POINTS)
    with pytest.raises(ValueError, match="xyzio.Mesh"):
        xyzio.write(path, POINTS)
    # One normal a corner: PLY holds one a point, so they are left out.
    with pytest.warns(UserWarning, match="normals are not written: PLY holds no normals per corner"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=np.ones((6, 3)))
    assert_nothing_in_but = sorted(os.listdir(folder))
    assert assert_nothing_in_but == ["m.ply"]
    xyzio.write(os.path.join(folder, "big"), points=POINTS, format="ply", big_endian=True)
    assert open(os.path.join(folder, "big"), "rb").read().startswith(
        b"ply\nformat binary_big_endian 1.0\n")


def test_the_lock_is_released_while_writing(folder):
    # A thread that counts while another writes a large file counts on.
    import threading
    points = np.random.default_rng(1).random((400000, 3))
    counted = [0]
    done = threading.Event()

    def count():
        while not done.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    xyzio.write(os.path.join(folder, "m.xyz"), points=points)
    before = counted[0]
    xyzio.write(os.path.join(folder, "n.xyz"), points=points)
    done.set()
    counter.join()
    assert counted[0] > before + 1000


SIGNALLED_WRITER = """
import sys, numpy as np, xyzio
points = np.random.default_rng(2).random((1000000, 3))
print("writing", flush=True)
while True:
    xyzio.write(sys.argv[1], points=points)
"""


@pytest.mark.parametrize("signal_name", ["SIGTERM", "SIGHUP", "SIGQUIT"])
def test_a_signal_during_a_write_leaves_no_temporary(folder, signal_name):
    import signal
    import subprocess
    import sys
    import time
    target = os.path.join(folder, "cloud.obj")
    child = subprocess.Popen([sys.executable, "-c", SIGNALLED_WRITER, target],
                             stdout=subprocess.PIPE, env=dict(os.environ))
    assert child.stdout.readline() == b"writing\n"
    time.sleep(0.3)  # well inside a write of about 0.1 s, or between two
    child.send_signal(getattr(signal, signal_name))
    assert child.wait(timeout=30) == -getattr(signal, signal_name)
    assert os.listdir(folder) in ([], ["cloud.obj"])
