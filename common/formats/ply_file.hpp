// PLY 1.0 files, read and written by the library: ASCII, binary little
// endian and binary big endian.
//
// Reading: any elements with any properties, in any order; those not kept
// are passed over by their declared layout and named in the mesh's
// dropped.  Kept: vertex x, y, z of any numeric type (float properties
// give floats), red, green, blue (and alpha) as uchar (bytes) or float or
// double (reals), nx, ny, nz as float or double (the normals per point;
// of another type, dropped); face lists vertex_indices or vertex_index of
// any count and index type; edge vertex1, vertex2 as polylines (an edge
// that starts where the one before it ended continues its polyline).
// Every count of the header is checked against the bytes that remain
// before anything is allocated; a reference outside the points, a list
// that runs past the end and a file shorter or longer than its header
// says are refused.  The arrays are made for no more records than the
// bytes could hold, and none past the first part read on a thread that
// starts with a refused record, so that a refused file costs memory in
// proportion to its bytes.  A header is read in a time linear in its
// length, however many elements and properties it names.
//
// Writing: vertex x, y, z (float when the mesh holds floats, else
// double), the normals per point as nx, ny, nz (float when the points are
// floats and every normal is a float, else double; normals per face
// corner are not held), the colours (uchar for bytes; float for
// reals when every one is a float, else double), faces as a list uchar
// int vertex_indices (uint count past 255 corners), lines as edges.
// Refused, naming the point, before anything is written: a coordinate or
// a normal value that is not finite (or that a float does not hold, for
// floats), a byte colour that is no integer from 0 to 255, a real one
// that is not finite.
#ifndef XYZIO_FORMATS_PLY_FILE_HPP
#define XYZIO_FORMATS_PLY_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <string>

namespace xyzio {

enum class ply_encoding { ascii, binary_little_endian, binary_big_endian };

struct ply_write_options {
  ply_encoding encoding = ply_encoding::binary_little_endian;
};

// Errors: title "PLY", the line (ASCII) or "at byte N: " (binary).
result<mesh> read_ply(const source &from);
// The same, on the threads options chooses (read_options).
result<mesh> read_ply_with(const source &from, const read_options &options);

// Written whole or not at all (atomic_file.hpp); errors: title "PLY",
// the path, a point's with the point as item, faces and lines numbered
// from 0 as the mesh holds them.
status write_ply(const mesh &m, const std::string &path, const ply_write_options &options = {});

// The same file in memory; its errors name no file.
result<std::string> ply_bytes(const mesh &m, const ply_write_options &options = {});

} // namespace xyzio

#endif
