"""Point sets and meshes read into NumPy arrays, and written from them, by
the xyzio library's own readers and writers.

Formats, by the file's extension (or format=): our set ("XYZ": PREFIX.xyz
with PREFIX.xyzf faces or PREFIX.xyzl lines, named by the prefix or the
.xyz file), OFF (OFF, COFF, NOFF, CNOFF), PLY (ASCII and both binary
byte orders), OBJ and STL (ASCII and binary); point clouds: PCD (ascii,
binary and compressed), LAS (1.0 to 1.4, uncompressed; LAZ is refused)
and the text clouds .xyzn, .xyzrgb and .pts.

    mesh = xyzio.read("model.ply")        # mesh.points: float64 (n, 3)
    mesh.triangles                        # int32 (m, 3), when every face is one
    xyzio.write("model.obj", mesh)

The arrays of a reading are the library's own memory, handed over without
a copy.  A refused file raises xyzio.Error (a ValueError) with the
library's message; a file that cannot be opened raises OSError.
"""

import errno as _errno
import os as _os
import re as _re
import warnings as _warnings

import numpy as _np

from . import _xyzio

__all__ = ["Error", "IndexList", "Mesh", "read", "write", "formats"]


class Error(ValueError):
    """A file the library refuses, or a mesh it will not write.

    str(error) is "PATH: line L: MESSAGE" (or "PATH: MESSAGE"); the parts:

    message  the library's own message, as the C++ reader or writer gives it
             ("face 0 corner 3 refers to point 1, and there are 1 points";
             a binary file's starts "at byte N: ")
    path     the file it is about (None when about none)
    line     the line of a text file, from 1 (None when the message has none)
    byte     the byte of a binary file the message names (None otherwise)
    title    who in the library refused it ("PLY", "XYZ_DATA_READ", ...)
    """

    def __init__(self, message, path=None, line=None, byte=None, title=None):
        self.message = message
        self.path = path
        self.line = line
        self.byte = byte
        self.title = title
        super().__init__(self._text())

    def _text(self):
        where = "line %d: " % self.line if self.line else ""
        return "%s: %s%s" % (self.path, where, self.message) if self.path else where + self.message


def _raise_failure(error):
    """Raises the exception of a failure dict of _xyzio."""
    if error["errno"]:
        raise OSError(error["errno"], _os.strerror(error["errno"]), error["path"])
    message = error["message"]
    at_byte = _re.match(r"at byte ([\d,]+): ", message)
    byte = int(at_byte.group(1).replace(",", "")) if at_byte else None
    raise Error(message, path=error["path"] or None, line=error["line"] or None, byte=byte,
                title=error["title"] or None)


class IndexList:
    """Faces or polylines as the library holds them: item k refers to the
    points indices[offsets[k]:offsets[k + 1]] (0-based).

    indices   int32 (references,), every item's references one after another
    offsets   int32 (count + 1,), from 0 to len(indices), no padding
    len(list) the number of items; list[k] the references of item k
    triangles int32 (count, 3) view of indices when every item has three
              references, else None (segments: the same for two)
    """

    __slots__ = ("indices", "offsets", "_width")

    def __init__(self, indices, offsets, width=None):
        self.indices = indices
        self.offsets = offsets
        self._width = width

    @classmethod
    def empty(cls):
        """A list of no items."""
        return cls(_np.zeros(0, _np.int32), _np.zeros(1, _np.int32), 0)

    def __len__(self):
        return len(self.offsets) - 1

    def __getitem__(self, k):
        if not -len(self) <= k < len(self):
            raise IndexError("item %d of %d" % (k, len(self)))
        k %= len(self)
        return self.indices[self.offsets[k]:self.offsets[k + 1]]

    def __repr__(self):
        return "IndexList(%d items, %d references)" % (len(self), len(self.indices))

    def width(self):
        """The number of references of every item when all have as many,
        else 0 (and 0 for no items)."""
        if self._width is None:
            sizes = _np.diff(self.offsets)
            self._width = int(sizes[0]) if len(sizes) and (sizes == sizes[0]).all() else 0
        return self._width

    def fixed(self, width):
        """A (count, width) view of indices when every item has width
        references, else None."""
        if len(self) == 0 or self.width() != width:
            return None
        return self.indices.reshape(len(self), width)

    @property
    def triangles(self):
        """(count, 3) view of indices when every item is a triangle, else None."""
        return self.fixed(3)

    @property
    def segments(self):
        """(count, 2) view of indices when every item has two points, else None."""
        return self.fixed(2)


class Mesh:
    """What xyzio.read made of a file.

    points      float64 (n, 3), in the file's order, NaN and infinity as read
    faces       IndexList of the faces (0-based references)
    lines       IndexList of the polylines
    triangles   faces.triangles: int32 (m, 3) when every face is a
                triangle, else None
    colors      float64 (n, channels), 3 or 4 channels (red, green, blue,
                alpha), each as the file gave it, or None
    color_kind  "bytes" (0 to 255 in the file) or "reals" (0 to 1), or None
    normals     float64 (k, 3) as the file gave them (not made of unit
                length), or None
    normal_kind "per_point" (normal i of point i: PLY, NOFF) or
                "per_corner" (normal k of face corner k, in the order of
                faces.indices: OBJ), or None
    floats      the file held its coordinates as 32-bit floats (STL, PLY
                float, PCD float): a writer writes them back as floats
    source      dict: format, path, counts (points, faces, lines, edges),
                floats, and dropped (what the library left out: its count);
                PCD adds data ("ascii", "binary" or "compressed"), version,
                width, height, viewpoint (tx ty tz qw qx qy qz) and missing
                (points of an organised cloud left out, x, y or z not a
                number); LAS adds version ("1.4"), point_format, scale and
                offset (x, y, z), classes and returns ({value: points}),
                extra_bytes, gps_time and colors_16_bit

    A Mesh read from LAS keeps the file's integers (its grid): written as
    LAS, the points that are still exactly as read are written as those
    integers with their scale and offset; changed points (in place or by
    a new array) get a new grid of las_scale.
    """

    def __init__(self, points, faces=None, lines=None, colors=None, color_kind=None,
                 normals=None, floats=False, source=None, normal_kind=None):
        self.points = points
        self.faces = faces if faces is not None else IndexList.empty()
        self.lines = lines if lines is not None else IndexList.empty()
        self.colors = colors
        self.color_kind = color_kind
        self.normals = normals
        self.normal_kind = normal_kind
        self.floats = floats
        self.source = source if source is not None else {}
        self._holder = None  # the library's reading, for its LAS grid

    @property
    def triangles(self):
        """faces.triangles: (m, 3) int32 when every face is a triangle, else None."""
        return self.faces.triangles

    def __repr__(self):
        return "Mesh(%d points, %d faces, %d lines%s%s)" % (
            len(self.points), len(self.faces), len(self.lines),
            ", %s colours" % self.color_kind if self.color_kind else "",
            ", from %s" % self.source["format"] if "format" in self.source else "")


_FORMATS = _xyzio.formats()
_BY_NAME = {row["name"]: row for row in _FORMATS}
_BY_EXTENSION = {extension: row for row in _FORMATS for extension in row["extensions"]}
# LAZ (compressed LAS) is read by the LAS reader, which refuses it by name;
# it is never written.
_READ_ONLY = {"laz": _BY_NAME["LAS"]}


def formats():
    """The names of the formats read and written, and their extensions."""
    return {row["name"]: list(row["extensions"]) for row in _FORMATS}


def _format_of(path, format, reading=False):
    """The format row of path: format= by name, else the extension, else
    None."""
    if format is not None:
        row = _BY_NAME.get(str(format).upper())
        if row is None:
            raise ValueError("format: %r is none of %s" % (format, ", ".join(_BY_NAME)))
        return row
    extension = _os.path.splitext(path)[1][1:].lower()
    row = _BY_EXTENSION.get(extension)
    if row is None and reading:
        row = _READ_ONLY.get(extension)
    return row


def _prefix_of(path):
    """Our set's prefix from its name: PREFIX.xyz, or the prefix itself."""
    return path[:-4] if path.lower().endswith(".xyz") else path


def _read_target(path, format):
    """(format row, the path the reader takes, the file that must open)."""
    row = _format_of(path, format, reading=True)
    if row is None and _os.path.exists(path + ".xyz"):
        row = _BY_NAME["XYZ"]
    if row is None:
        raise Error("unknown format: the name ends in none of %s, and %s.xyz is no file"
                    % (", ".join("." + e for e in _BY_EXTENSION), path), path=path)
    if row["name"] == "XYZ":
        prefix = _prefix_of(path)
        return row, prefix, prefix + ".xyz"
    return row, path, path


def _positive_count(name, value):
    """value as an int of 1 or more, or None."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, _np.integer)) or value < 1:
        raise ValueError("%s: a whole number of 1 or more, or None, not %r" % (name, value))
    return int(value)


def _index_list(arrays):
    """The IndexList of a reading's indices and offsets."""
    width = arrays.get("width")
    return IndexList(arrays["indices"], arrays["offsets"], width)


def read(path, *, columns=None, max_count=None, threads=None, format=None):
    """Reads a file as the library reads it, into NumPy arrays (a Mesh).

    path       str or os.PathLike.  The format is told by the extension:
               .xyz (our set: PREFIX.xyz, with PREFIX.xyzf or PREFIX.xyzl
               where they are; a bare PREFIX names it too), .off, .ply,
               .obj, .stl, and the point clouds .pcd, .las, .xyzn, .xyzrgb,
               .pts (.laz is refused by the LAS reader, as LAZ);
               format="PLY" (any case) says it instead.
    columns    our set's colours: None (the point file's colour line says
               whether it holds them), "xyz" (points alone), "xyzrgb" (the
               4th to 6th numbers of each line, whatever the file says).
    max_count  the most points, and the most references of faces and of
               lines, the file may hold; more is refused (None: no limit
               beyond the library's own).
    threads    how many threads the reader may use, from 1: the readers of
               PLY, OFF, OBJ and STL take any count, and any count reads
               the same mesh or the same error; None: as the library
               chooses (XYZIO_THREADS, else a thread for each processor,
               at most 16).  The other readers (our set, PCD, LAS and the
               text clouds) take no count, and accept None or 1.

    Every value is as the library read it: no copy is made, coordinates
    that are not finite stay NaN or infinity, the faces of our set are
    made 0-based by the viewers' rule.  The interpreter lock is released
    while the file is read.

    Raises xyzio.Error (a ValueError) for a file the library refuses, with
    the library's message, .path and .line or .byte; OSError (with errno)
    for a file that cannot be opened; ValueError for a bad argument.
    """
    path = _os.fspath(path)
    row, reader_path, opened = _read_target(path, format)
    if columns not in (None, "xyz", "xyzrgb"):
        raise ValueError("columns: None, 'xyz' or 'xyzrgb', not %r" % (columns,))
    if columns is not None and row["name"] != "XYZ":
        raise ValueError("columns: only our point files (.xyz) have colour columns")
    max_count = _positive_count("max_count", max_count)
    threads = _positive_count("threads", threads)
    if threads not in (None, 1) and not row["thread_count"]:
        raise ValueError("threads: the %s reader takes no thread count (None or 1)"
                         % row["name"])
    got = _xyzio.read(row["name"], reader_path, opened, columns or "", threads or 0)
    if "error" in got:
        _raise_failure(got["error"])
    mesh = Mesh(got["points"], _index_list(got["faces"]), _index_list(got["lines"]),
                got["colors"], got["color_kind"], got["normals"], got["source"]["floats"],
                got["source"], got["normal_kind"])
    mesh._library_pointers = got["library_pointers"]
    mesh._holder = got["holder"]
    if max_count is not None:
        _check_max_count(mesh, max_count, opened)
    return mesh


def _check_max_count(mesh, max_count, path):
    """xyzio.Error when the mesh holds more than max_count of anything counted."""
    for what, count in (("points", len(mesh.points)),
                        ("face references", len(mesh.faces.indices)),
                        ("line references", len(mesh.lines.indices))):
        if count > max_count:
            raise Error("the file holds %d %s, more than the most allowed, %d"
                        % (count, what, max_count), path=path)


def _library_pointers(mesh):
    """Where the library's vectors held a reading's data when it handed
    them over (for the tests: the arrays look at that memory)."""
    return dict(mesh._library_pointers)


# The most points, and references, the library's arrays can count.
_MOST = 2**31 - 1


def _points(points):
    """points as C-contiguous float64, and whether they came as float32."""
    points = _np.asarray(points)
    if points.dtype not in (_np.float32, _np.float64):
        raise ValueError("points: float32 or float64, not %s" % points.dtype)
    if points.ndim != 2 or points.shape[1] != 3:
        raise ValueError("points: shape (n, 3), not %s" % (points.shape,))
    if len(points) > _MOST:
        raise ValueError("points: %d, more than the library holds, %d" % (len(points), _MOST))
    return _np.ascontiguousarray(points, dtype=_np.float64), points.dtype == _np.float32


def _int32(name, values, ndim):
    """values as an integer array of ndim dimensions, or a ValueError."""
    values = _np.asarray(values)
    if values.dtype.kind not in "iu":
        raise ValueError("%s: integers (int32 or int64), not %s" % (name, values.dtype))
    if values.ndim != ndim:
        raise ValueError("%s: %d dimensions, not shape %s" % (name, ndim, values.shape))
    return values


def _fixed_width(name, items, width):
    """(indices, offsets) of (m, width) items."""
    items = _int32(name, items, 2)
    if items.shape[1] != width:
        raise ValueError("%s: shape (m, %d), not %s" % (name, width, items.shape))
    offsets = _np.arange(0, width * len(items) + 1, width, dtype=_np.int64)
    return items.reshape(-1), offsets


def _checked_list(word, indices, offsets, point_num):
    """indices and offsets as int32, each reference checked to name a point."""
    if len(indices) > _MOST:
        raise ValueError("%s indices: %d, more than the library holds, %d"
                         % (word, len(indices), _MOST))
    if len(offsets) == 0 or offsets[0] != 0 or offsets[-1] != len(indices):
        raise ValueError("%s offsets: from 0 to %d references, not %s to %s" % (
            word, len(indices), offsets[0] if len(offsets) else "none",
            offsets[-1] if len(offsets) else "none"))
    steps = _np.diff(offsets)
    if (steps < 0).any():
        k = int(_np.flatnonzero(steps < 0)[0])
        raise ValueError("%s offsets: %s %d ends before it starts" % (word, word, k))
    bad = (indices < 0) | (indices >= point_num)
    if bad.any():
        j = int(_np.flatnonzero(bad)[0])
        k = int(_np.searchsorted(offsets, j, side="right")) - 1
        # Corners from 1, items from 0, as the library's writers number them.
        raise ValueError("%s %d corner %d refers to point %d, and there are %s points"
                         % (word, k, j - int(offsets[k]) + 1, int(indices[j]),
                            "{:,}".format(point_num)))
    return (_np.ascontiguousarray(indices, dtype=_np.int32),
            _np.ascontiguousarray(offsets, dtype=_np.int32))


def _colors(colors, color_kind, point_num):
    """colors as C-contiguous float64 and their kind, bytes checked."""
    colors = _np.asarray(colors)
    if colors.ndim != 2 or colors.shape[1] not in (3, 4) or len(colors) != point_num:
        raise ValueError("colors: shape (%d, 3) or (%d, 4), one for each point, not %s"
                         % (point_num, point_num, colors.shape))
    if colors.dtype.kind not in "iuf":
        raise ValueError("colors: numbers, not %s" % colors.dtype)
    if color_kind is None:
        color_kind = "reals" if colors.dtype.kind == "f" else "bytes"
    if color_kind not in ("bytes", "reals"):
        raise ValueError("color_kind: 'bytes' or 'reals', not %r" % (color_kind,))
    values = _np.ascontiguousarray(colors, dtype=_np.float64)
    if color_kind == "bytes":
        bad = ~((values >= 0) & (values <= 255) & (values == _np.floor(values)))
        if bad.any():
            point, channel = (int(i) for i in _np.argwhere(bad)[0])
            raise ValueError("colors: point %d has %.17g, beyond a byte (an integer from 0 to "
                             "255)" % (point, values[point, channel]))
    return values, color_kind


def _normals(normals, normal_kind, point_num, corner_num):
    """normals as C-contiguous float64 (k, 3) and their kind: as given, or
    told by the count (one a point, else one a face corner)."""
    normals = _np.asarray(normals)
    if normals.ndim != 2 or normals.shape[1] != 3:
        raise ValueError("normals: shape (n, 3), not %s" % (normals.shape,))
    if normals.dtype.kind not in "iuf":
        raise ValueError("normals: numbers, not %s" % normals.dtype)
    if normal_kind is None:
        normal_kind = "per_point" if len(normals) == point_num else "per_corner"
    if normal_kind not in ("per_point", "per_corner"):
        raise ValueError("normal_kind: 'per_point' or 'per_corner', not %r" % (normal_kind,))
    want = point_num if normal_kind == "per_point" else corner_num
    if len(normals) != want:
        raise ValueError("normals: %d %s, one for each %s, not %d" % (
            want, normal_kind, "point" if normal_kind == "per_point" else "face corner",
            len(normals)))
    return _np.ascontiguousarray(normals, dtype=_np.float64), normal_kind


def _arrays_of(mesh, points, triangles, indices, offsets, line_indices, line_offsets, colors,
               color_kind, normals, normal_kind=None):
    """The arrays to write: from mesh, or from the keywords."""
    floats = False
    if mesh is not None:
        if not isinstance(mesh, Mesh):
            raise ValueError("mesh: an xyzio.Mesh, not %s (or give points= and the rest)"
                             % type(mesh).__name__)
        if any(a is not None for a in (points, triangles, indices, offsets, line_indices,
                                       line_offsets, colors, normals)):
            raise ValueError("give a mesh or arrays, not both")
        points, floats = mesh.points, mesh.floats
        indices, offsets = mesh.faces.indices, mesh.faces.offsets
        line_indices, line_offsets = mesh.lines.indices, mesh.lines.offsets
        colors, color_kind, normals = mesh.colors, mesh.color_kind, mesh.normals
        normal_kind = mesh.normal_kind
    if points is None:
        raise ValueError("points: give the points (or a mesh)")
    points, as_float = _points(points)
    floats = floats or as_float
    n = len(points)
    if triangles is not None:
        if indices is not None or offsets is not None:
            raise ValueError("give triangles= or indices= and offsets=, not both")
        indices, offsets = _fixed_width("triangles", triangles, 3)
    faces = _list_arrays("face", indices, offsets, n)
    lines = _list_arrays("line", line_indices, line_offsets, n)
    if colors is not None:
        colors, color_kind = _colors(colors, color_kind, n)
    if normals is not None:
        normals, normal_kind = _normals(normals, normal_kind, n, len(faces[0]))
    return points, floats, faces, lines, colors, color_kind, normals, normal_kind


def _holds_normals(format_name, normal_kind):
    """Whether the library's writer of the format writes normals of the kind."""
    if format_name == "OBJ":
        return True
    return format_name in ("PLY", "OFF", "PCD", "XYZN") and normal_kind == "per_point"


def _list_arrays(word, indices, offsets, point_num):
    """(indices, offsets) checked, or an empty list when neither is given."""
    if indices is None and offsets is None:
        return _np.zeros(0, _np.int32), _np.zeros(1, _np.int32)
    if indices is None or offsets is None:
        raise ValueError("%s indices and offsets come together" % word)
    indices = _int32(word + " indices", indices, 1)
    offsets = _int32(word + " offsets", offsets, 1)
    return _checked_list(word, indices, offsets, point_num)


def _check_folder(path):
    """OSError for a file that cannot be made in its folder."""
    folder = _os.path.dirname(_os.path.abspath(path))
    if not _os.path.isdir(folder):
        raise FileNotFoundError(_errno.ENOENT, _os.strerror(_errno.ENOENT), path)
    if not _os.access(folder, _os.W_OK | _os.X_OK):
        raise PermissionError(_errno.EACCES, _os.strerror(_errno.EACCES), path)


def _cloud_options(row, pcd, las_scale):
    """pcd and las_scale checked against the format written."""
    if pcd is not None:
        if row["name"] != "PCD":
            raise ValueError("pcd: only PCD files have a body kind, not %s" % row["name"])
        if pcd not in ("ascii", "binary", "compressed"):
            raise ValueError("pcd: 'ascii', 'binary' or 'compressed', not %r" % (pcd,))
    if las_scale is not None:
        if row["name"] != "LAS":
            raise ValueError("las_scale: only LAS files have a scale, not %s" % row["name"])
        if isinstance(las_scale, bool) or not isinstance(las_scale, (int, float, _np.number)) \
                or not _np.isfinite(las_scale) or not las_scale > 0:
            raise ValueError("las_scale: a finite number above 0, not %r" % (las_scale,))
        las_scale = float(las_scale)
    return pcd, las_scale


def write(path, mesh=None, *, points=None, triangles=None, indices=None, offsets=None,
          line_indices=None, line_offsets=None, colors=None, color_kind=None, normals=None,
          normal_kind=None, ascii=False, big_endian=False, pcd=None, las_scale=None,
          format=None):
    """Writes a Mesh, or arrays, with the library's writer of the format.

    path       str or os.PathLike; the format by its extension (.xyz: our set,
               PREFIX.xyz with PREFIX.xyzf for faces or PREFIX.xyzl for lines,
               replaced together; .off, .ply, .obj, .stl, and the point
               clouds .pcd, .las, .xyzn, .xyzrgb, .pts) or format=.
    mesh       an xyzio.Mesh (as read), or None and the arrays:
    points     (n, 3) float32 or float64, any layout; float32 is written as
               floats where the format holds floats (PLY float properties;
               STL holds nothing else), elsewhere as the doubles they are
    triangles  (m, 3) integers; or indices (references,) and offsets
               (faces + 1,) for faces of any size; line_indices and
               line_offsets the same for polylines
    colors     (n, 3) or (n, 4); color_kind "bytes" (integers 0 to 255) or
               "reals" (0 to 1), by default told by the dtype
    normals    (k, 3): one a point, or one a face corner (in the order of the
               faces' references); normal_kind "per_point" or "per_corner",
               by default told by k.  Written where the format holds them
               (PLY and OFF per point, OBJ either way), else left out with a
               warning; each must be finite
    ascii      PLY and STL as text (binary by default); OFF, OBJ and our set
               are text anyway
    big_endian binary PLY in big-endian byte order
    pcd        PCD's body: "ascii", "binary" (by default) or "compressed"
    las_scale  LAS: the scale of every axis (a number above 0; 0.001 by
               default), each coordinate written as the nearest integer of
               it.  When None and mesh is a Mesh read from LAS whose points
               are exactly as read, its own integers, scale and offset are
               written instead

    The file is replaced whole or not at all, through the library's atomic
    writer, and the interpreter lock is released while it is written.

    Raises ValueError naming the element (a reference outside the points, a
    colour beyond a byte, a shape that does not fit) before anything is
    written; xyzio.Error for what the library's writer refuses (a
    coordinate that is not finite, a face STL cannot hold), with nothing
    written; OSError when the file's folder cannot take it.
    """
    path = _os.fspath(path)
    row = _format_of(path, format)
    if row is None:
        raise ValueError("unknown format: %s ends in none of %s" % (
            path, ", ".join("." + e for e in _BY_EXTENSION)))
    points, floats, faces, lines, colors, color_kind, normals, normal_kind = _arrays_of(
        mesh, points, triangles, indices, offsets, line_indices, line_offsets, colors,
        color_kind, normals, normal_kind)
    if normals is not None and not _holds_normals(row["name"], normal_kind):
        _warnings.warn("normals are not written: %s holds no normals %s" % (
            row["name"], normal_kind.replace("_", " ")), stacklevel=2)
        normals = None
    # Floats are written as floats only where the file says so (a PLY float
    # property); elsewhere each is written as the double it is, exactly.
    floats = floats and row["float_type"]
    target = path
    if row["name"] == "XYZ":
        if len(faces[1]) > 1 and len(lines[1]) > 1:
            raise ValueError("our set holds faces or lines, not both")
        target = _prefix_of(path)
    _check_folder(path)
    pcd, las_scale = _cloud_options(row, pcd, las_scale)
    # The reading's grid goes with the mesh it read; the writer keeps it
    # only where it gives exactly the points written.
    holder = mesh._holder if isinstance(mesh, Mesh) and las_scale is None else None
    error = _xyzio.write(row["name"], target, points, floats, faces[0], faces[1], lines[0],
                         lines[1], colors, color_kind or "", normals, normal_kind or "",
                         bool(ascii), bool(big_endian), pcd or "binary",
                         0.001 if las_scale is None else las_scale, holder)
    if error is not None:
        _raise_failure(error["error"])
