// STL: triangles one after the other, each with its three corners and a
// facet normal, in one of two layouts:
//
//   binary   an 80-byte header, a 32-bit triangle count, then 50 bytes a
//            triangle (normal, three corners as little-endian floats, a
//            16-bit attribute); told by its size, 84 + 50 x triangles,
//            since binary headers often start with "solid" too
//   ASCII    "solid NAME", facets of "facet normal" and an "outer loop"
//            of three "vertex x y z", "endsolid NAME"; several solids
//            one after the other are read as one mesh
//
// STL holds no shared points: the reader joins corners at the same
// position (-0 and 0 alike) into one point, in the order first met, and
// marks the mesh as floats.  Facet normals, and attributes other than 0,
// are dropped and counted.  Binary coordinates are kept as they are, NaN
// and infinity included; an ASCII number beyond the float range is
// refused as not finite.
//
// The writer writes the faces (triangles only) with their normals by the
// right-hand rule, binary by default; points that no face uses, and
// lines, have no place in STL.  Refused before anything is written: a
// mesh without faces, a face that is no triangle or refers to a point
// that is not there, a coordinate of a point a face uses that a float
// does not hold.
#ifndef XYZIO_FORMATS_STL_FILE_HPP
#define XYZIO_FORMATS_STL_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <string>

namespace xyzio {

struct stl_write_options {
  bool ascii = false;
};

// Errors: title "STL", the file's name, the line for ASCII files.
result<mesh> read_stl(const source &from);
// The same, on the threads options chooses (read_options).
result<mesh> read_stl_with(const source &from, const read_options &options);

// Written whole or not at all (atomic_file.hpp); errors: title "STL",
// the path, a point's with the point as item, faces numbered from 0 as
// the mesh holds them.
status write_stl(const mesh &m, const std::string &path, const stl_write_options &options = {});

// The same file in memory; its errors name no file.
result<std::string> stl_bytes(const mesh &m, const stl_write_options &options = {});

} // namespace xyzio

#endif
