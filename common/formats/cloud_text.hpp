// The text point clouds other tools write, a point to a line, the values
// separated by blanks, read and written by the library:
//
//   xyzn     x y z nx ny nz
//   xyzrgb   x y z r g b, the colours reals from 0 to 1
//   pts      a line of the point count, then x y z, optionally with an
//            intensity, and r g b as integers from 0 to 255: 3, 4, 6 or 7
//            values, the same on every line
//
// Reading: coordinates correctly rounded, every line held to the values
// of its kind (the first point's, for pts) and the count of a pts file to
// its lines, before anything is allocated; lines read on several threads.
// An xyzn line's normal is the point's (normals per point); pts
// intensities are dropped and counted in the mesh's dropped.
//
// Writing: the shortest text of each coordinate (as a float when the mesh
// holds floats); xyzn writes the mesh's normals per point, or the normal
// 0 0 0 for every point where it holds none; xyzrgb needs colours; pts writes r g b when there are
// colours (as bytes), x y z alone otherwise.
#ifndef XYZIO_FORMATS_CLOUD_TEXT_HPP
#define XYZIO_FORMATS_CLOUD_TEXT_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <string>

namespace xyzio {

enum class cloud_text_kind { xyzn, xyzrgb, pts };

// Errors: title "XYZN", "XYZRGB" or "PTS", the line.
result<mesh> read_cloud_text(cloud_text_kind kind, const source &from);
result<mesh> read_xyzn(const source &from);
result<mesh> read_xyzrgb(const source &from);
result<mesh> read_pts(const source &from);

// The whole file in memory; path names the file in errors only.
result<std::string> cloud_text_bytes(cloud_text_kind kind, const mesh &m,
                                     const std::string &path = "");

// Written whole or not at all (atomic_file.hpp).
status write_cloud_text(cloud_text_kind kind, const mesh &m, const std::string &path);

} // namespace xyzio

#endif
