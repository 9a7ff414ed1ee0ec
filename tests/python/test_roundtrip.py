"""Every format through xyzio.write and xyzio.read: the file the module
writes reads in Python exactly as the C++ reader reads it (mesh_dump, the
same text to the last bit), holds the arrays written, and is written again
byte for byte from what was read.  Arrays of Open3D and meshio are written
and read back equal."""

import os

import numpy as np
import pytest

import xyzio
from conftest import REPO, cpp_reading, python_reading

# Coordinates that no short decimal holds, -0, and a tiny and a huge one.
POINTS = np.array([[0.1, 1 / 3, -0.0], [1e-30, 2.5, 7], [1e30, -1 / 7, 3],
                   [0.3, 0.7, 2 ** -40], [5, 5, 5]], dtype=np.float64)
QUAD_AND_TRIANGLE = (np.array([0, 1, 2, 3, 2, 3, 4]), np.array([0, 4, 7]))
TRIANGLES = np.array([[0, 1, 2], [2, 3, 4], [4, 0, 1]])
# STL keeps no sign of a zero: its reader joins -0 and 0 into one point.
STL_POINTS = POINTS + 0.0
BYTE_COLOURS = np.array([[255, 0, 0], [0, 255, 0], [0, 0, 255], [10, 20, 30], [1, 2, 3]],
                        dtype=np.uint8)
REAL_COLOURS = np.array([[0.25, 0.5, 1, 0.125], [0, 0, 0, 1], [1, 1, 1, 0], [0.1, 0.2, 0.3, 0.4],
                         [0.5, 0.5, 0.5, 0.5]])

# (name, file, what the format holds, write options)
CASES = [
    ("ply binary", "m.ply", {"faces", "lines", "colours"}, {}),
    ("ply big endian", "m.ply", {"faces", "lines", "colours"}, {"big_endian": True}),
    ("ply ascii", "m.ply", {"faces", "lines", "colours"}, {"ascii": True}),
    ("off", "m.off", {"faces", "colours"}, {}),
    ("obj", "m.obj", {"faces", "lines", "colours"}, {}),
    ("stl binary", "m.stl", {"triangles"}, {}),
    ("stl ascii", "m.stl", {"triangles"}, {"ascii": True}),
]
DUMP_KIND = {".ply": "ply", ".off": "off", ".obj": "obj", ".stl": "stl"}


def arrays_for(holds, colours):
    arrays = {"points": POINTS}
    if "triangles" in holds:
        arrays["points"], arrays["triangles"] = STL_POINTS, TRIANGLES
        return arrays
    arrays["indices"], arrays["offsets"] = QUAD_AND_TRIANGLE
    if "lines" in holds:
        arrays["line_indices"], arrays["line_offsets"] = np.array([4, 3, 1]), np.array([0, 3])
    if "colours" in holds and colours is not None:
        arrays["colors"] = colours
    return arrays


def read_both(path):
    """The module's reading of path, checked against the C++ reading."""
    mesh = xyzio.read(path)
    refused, text = cpp_reading(DUMP_KIND[os.path.splitext(path)[1]], path)
    assert not refused, text
    assert python_reading(mesh) == text
    return mesh


@pytest.mark.parametrize("name,file,holds,options", CASES, ids=[c[0] for c in CASES])
@pytest.mark.parametrize("colours", [None, BYTE_COLOURS, REAL_COLOURS],
                         ids=["plain", "bytes", "reals"])
def test_round_trip(folder, name, file, holds, options, colours):
    arrays = arrays_for(holds, colours)
    path = os.path.join(folder, file)
    xyzio.write(path, **arrays, **options)
    mesh = read_both(path)
    if "triangles" in holds:
        # STL joins corners at one position, in the order first met.
        np.testing.assert_array_equal(mesh.points[mesh.triangles],
                                      STL_POINTS.astype(np.float32).astype(np.float64)[TRIANGLES])
    else:
        np.testing.assert_array_equal(mesh.points, POINTS)
        np.testing.assert_array_equal(mesh.faces.indices, QUAD_AND_TRIANGLE[0])
        np.testing.assert_array_equal(mesh.faces.offsets, QUAD_AND_TRIANGLE[1])
        assert mesh.triangles is None
    if "lines" in holds:
        assert mesh.lines[0].tolist() == [4, 3, 1]
    if "colours" in holds and colours is not None:
        assert mesh.colors is not None and len(mesh.colors) == len(POINTS)
        assert mesh.color_kind in ("bytes", "reals")
    # What was read is written again to the same bytes.
    again = os.path.join(folder, "again" + os.path.splitext(file)[1])
    xyzio.write(again, mesh, **options)
    with open(path, "rb") as first, open(again, "rb") as second:
        assert first.read() == second.read()


def our_set_oracle(prefix):
    """The points of PREFIX.xyz by Python's float() of each coordinate's text,
    and the lines of the face file as integers."""
    points = []
    with open(prefix + ".xyz") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                points.append([float(word) for word in line.split()[:3]])
    return np.array(points)


@pytest.mark.parametrize("kind", ["faces", "lines", "points"])
def test_our_set(folder, kind):
    prefix = os.path.join(folder, "set")
    arrays = {"points": POINTS, "colors": BYTE_COLOURS}
    if kind == "faces":
        arrays["indices"], arrays["offsets"] = QUAD_AND_TRIANGLE
    elif kind == "lines":
        arrays["line_indices"], arrays["line_offsets"] = np.array([4, 3, 1]), np.array([0, 3])
    xyzio.write(prefix + ".xyz", **arrays)
    for name in (prefix, prefix + ".xyz"):
        mesh = xyzio.read(name)
        np.testing.assert_array_equal(mesh.points, our_set_oracle(prefix))
        np.testing.assert_array_equal(mesh.colors, BYTE_COLOURS)
        assert mesh.color_kind == "bytes"
        assert mesh.source["format"] == "XYZ"
    assert xyzio.read(prefix, columns="xyz").colors is None
    items = mesh.faces if kind == "faces" else mesh.lines
    if kind == "points":
        assert len(mesh.faces) == len(mesh.lines) == 0
    else:
        assert os.path.exists(prefix + (".xyzf" if kind == "faces" else ".xyzl"))
        assert [items[k].tolist() for k in range(len(items))] == (
            [[0, 1, 2, 3], [2, 3, 4]] if kind == "faces" else [[4, 3, 1]])


def test_our_one_based_set_is_made_zero_based(folder):
    prefix = os.path.join(folder, "cube")
    with open(prefix + ".xyz", "w") as f:
        f.write("0 0 0\n1 0 0\n0 1 0\n")
    with open(prefix + ".xyzf", "w") as f:
        f.write("1 2 3\n")
    assert xyzio.read(prefix).triangles.tolist() == [[0, 1, 2]]


def test_points_not_finite_come_as_read(folder):
    path = os.path.join(folder, "m.obj")
    with open(path, "w") as f:
        f.write("v nan inf -inf\nv 1 2 3\n")
    mesh = read_both(path)
    assert np.isnan(mesh.points[0, 0]) and mesh.points[0, 1] == np.inf
    assert mesh.points[0, 2] == -np.inf


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("layout", ["C", "F", "strided"])
def test_any_layout_and_float_width(folder, dtype, layout):
    base = np.asarray(POINTS, dtype=dtype)
    points = {"C": base, "F": np.asfortranarray(base),
              "strided": np.repeat(base, 2, axis=0)[::2]}[layout]
    triangles = {"C": TRIANGLES, "F": np.asfortranarray(TRIANGLES),
                 "strided": np.repeat(TRIANGLES.astype(np.int64), 2, axis=0)[::2]}[layout]
    path = os.path.join(folder, "m.ply")
    xyzio.write(path, points=points, triangles=triangles)
    mesh = read_both(path)
    assert mesh.floats == (dtype == np.float32)
    np.testing.assert_array_equal(mesh.points, base.astype(np.float64))
    np.testing.assert_array_equal(mesh.triangles, TRIANGLES)
    # float32 in a text format: the shortest text of each float.
    xyzio.write(os.path.join(folder, "m.obj"), points=points, triangles=triangles)
    np.testing.assert_array_equal(xyzio.read(os.path.join(folder, "m.obj")).points,
                                  base.astype(np.float64))


def test_open3d_arrays_round_trip(folder):
    import open3d as o3d
    sphere = o3d.geometry.TriangleMesh.create_sphere(radius=1.0, resolution=20)
    points, triangles = np.asarray(sphere.vertices), np.asarray(sphere.triangles)
    for name in ("s.ply", "s.obj", "s.off"):
        path = os.path.join(folder, name)
        xyzio.write(path, points=points, triangles=triangles)
        mesh = read_both(path)
        np.testing.assert_array_equal(mesh.points, points)
        np.testing.assert_array_equal(mesh.triangles, triangles)
    # And Open3D reads what the module wrote as it holds it.
    back = o3d.io.read_triangle_mesh(os.path.join(folder, "s.ply"))
    np.testing.assert_array_equal(np.asarray(back.vertices), points)
    np.testing.assert_array_equal(np.asarray(back.triangles), triangles)


def test_meshio_arrays_round_trip(folder):
    import meshio
    points = POINTS.copy()
    source = meshio.Mesh(points, [("triangle", TRIANGLES)])
    for name in ("m.ply", "m.obj", "m.off"):
        path = os.path.join(folder, name)
        xyzio.write(path, points=source.points, triangles=source.cells_dict["triangle"])
        mesh = read_both(path)
        np.testing.assert_array_equal(mesh.points, points)
        np.testing.assert_array_equal(mesh.triangles, TRIANGLES)
    # A file meshio wrote reads as meshio holds it.
    path = os.path.join(folder, "by_meshio.ply")
    meshio.write(path, source, binary=True)
    mesh = read_both(path)
    np.testing.assert_array_equal(mesh.points, points)
    np.testing.assert_array_equal(mesh.triangles, TRIANGLES)


def test_the_readme_lines(folder):
    """The README's three lines, run as they are on a PLY file."""
    text = open(os.path.join(REPO, "README.md")).read()
    block = text.split("### From Python: import xyzio", 1)[1].split("```python\n", 1)[1]
    code = block.split("```", 1)[0]
    assert len(code.splitlines()) == 3, code
    xyzio.write(os.path.join(folder, "model.ply"), points=STL_POINTS, triangles=TRIANGLES)
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        exec(compile(code, "README.md", "exec"), {})
    finally:
        os.chdir(cwd)
    mesh = read_both(os.path.join(folder, "model.obj"))
    np.testing.assert_array_equal(mesh.points, STL_POINTS)
    np.testing.assert_array_equal(mesh.triangles, TRIANGLES)


def test_stub_and_docstrings_follow_the_module():
    """Every public name has a docstring and its place in the .pyi stub,
    with the same parameters."""
    import ast
    import inspect
    stub = os.path.join(os.path.dirname(xyzio.__file__), "__init__.pyi")
    tree = ast.parse(open(stub).read())
    stubbed = {node.name: node for node in tree.body
               if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    for name in xyzio.__all__:
        value = getattr(xyzio, name)
        assert inspect.getdoc(value), name
        assert name in stubbed, name
        if inspect.isfunction(value):
            args = stubbed[name].args
            listed = [a.arg for a in args.args + args.kwonlyargs]
            assert listed == list(inspect.signature(value).parameters), name
    for cls in (xyzio.IndexList, xyzio.Mesh):
        for member, value in vars(cls).items():
            if not member.startswith("_") and callable(getattr(value, "fget", value)):
                assert inspect.getdoc(getattr(cls, member)), (cls.__name__, member)
