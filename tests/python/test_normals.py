"""Normals through the Python module: read as the file gives them ((k, 3)
float64 with their kind, the same as the C++ reading), written where the
format holds them and read back bit for bit, refused with the element's
name when they do not fit or are not finite."""

import os

import numpy as np
import pytest

import xyzio
from conftest import cpp_reading, python_reading

POINTS = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], dtype=np.float64)
TRIANGLES = np.array([[0, 1, 2], [1, 3, 2]])
# Values whose shortest text is long, a subnormal, a negative zero.
PER_POINT = np.array([[0.1, -0.0, 1e-310], [1e300, 0.7071067811865476, -3],
                      [0, 0, 1], [1 / 3, 2 / 3, -1]])
PER_CORNER = np.arange(18, dtype=np.float64).reshape(6, 3) / 7


def same_bits(a, b):
    return a.shape == b.shape and a.tobytes() == b.tobytes()


@pytest.mark.parametrize("name", ["m.ply", "m.off", "m.obj"])
def test_per_point_normals_come_back(folder, name):
    path = os.path.join(folder, name)
    xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=PER_POINT)
    mesh = xyzio.read(path)
    assert mesh.normals.dtype == np.float64
    if name == "m.obj":
        # OBJ gives every corner the normal it names: its point's here.
        assert mesh.normal_kind == "per_corner"
        assert same_bits(mesh.normals, PER_POINT[TRIANGLES.reshape(-1)])
    else:
        assert mesh.normal_kind == "per_point"
        assert same_bits(mesh.normals, PER_POINT)
    assert mesh.source["dropped"] == {}
    assert python_reading(mesh) == cpp_reading(name[2:], path)[1]


def test_per_corner_normals_come_back_from_obj(folder):
    path = os.path.join(folder, "m.obj")
    xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=PER_CORNER,
                normal_kind="per_corner")
    mesh = xyzio.read(path)
    assert mesh.normal_kind == "per_corner"
    assert same_bits(mesh.normals, PER_CORNER)
    # Written again from the mesh as read, they stay.
    again = os.path.join(folder, "again.obj")
    xyzio.write(again, mesh)
    assert same_bits(xyzio.read(again).normals, PER_CORNER)


def test_a_file_without_normals_has_none(folder):
    path = os.path.join(folder, "m.ply")
    xyzio.write(path, points=POINTS, triangles=TRIANGLES)
    mesh = xyzio.read(path)
    assert mesh.normals is None and mesh.normal_kind is None


def test_the_kind_is_told_by_the_count_or_given(folder):
    path = os.path.join(folder, "m.ply")
    with pytest.raises(ValueError, match="normals: 4 per_point, one for each point, not 6"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=PER_CORNER,
                    normal_kind="per_point")
    with pytest.raises(ValueError, match="one for each face corner, not 5"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=np.ones((5, 3)))
    with pytest.raises(ValueError, match="shape"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=np.ones(12))
    with pytest.raises(ValueError, match="normal_kind"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=PER_POINT,
                    normal_kind="per_face")
    assert os.listdir(folder) == []


def test_a_normal_that_is_not_finite_is_refused(folder):
    bad = PER_POINT.copy()
    bad[1, 2] = np.nan
    for name in ("m.ply", "m.off", "m.obj"):
        with pytest.raises(xyzio.Error, match="point 1 has a normal value that is not finite"):
            xyzio.write(os.path.join(folder, name), points=POINTS, triangles=TRIANGLES,
                        normals=bad)
    assert os.listdir(folder) == []


def test_a_format_without_normals_leaves_them_out_and_says_so(folder):
    path = os.path.join(folder, "m.stl")
    with pytest.warns(UserWarning, match="STL holds no normals per point"):
        xyzio.write(path, points=POINTS, triangles=TRIANGLES, normals=PER_POINT)
    assert xyzio.read(path).normals is None
