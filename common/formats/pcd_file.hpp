// PCD point clouds (versions 0.6 and 0.7), read and written by the library.
//
// A text header (VERSION, FIELDS, SIZE, TYPE, COUNT, WIDTH, HEIGHT,
// VIEWPOINT, POINTS, DATA; lines of '#' are comments) and a body of one of
// three kinds:
//
//   ascii               a point to a line, its values in field order
//   binary              records of the fields' bytes one after the other,
//                       in this machine's (little endian) order
//   binary_compressed   a 32-bit compressed size and uncompressed size,
//                       then an LZF block that holds the values field by
//                       field: every point's first field, then every
//                       point's second, ...
//
// Reading: any fields of SIZE 1, 2, 4 or 8, TYPE I, U or F and any COUNT.
// Kept: x, y, z (a point each, as doubles; all three 32-bit floats make a
// mesh of floats), rgb or rgba (a packed colour in a float or an integer
// of 4 bytes, 0xAARRGGBB) as byte colours, alpha with rgba, normal_x,
// normal_y and normal_z (each one real, once) as the normals per point.
// Every other field is named and counted in the mesh's dropped (normals
// not kept once, as "normals"; the padding fields named "_" hold nothing).
// In an organised cloud (HEIGHT above 1) a point whose x, y or z is not a
// number is a missing one and is left out, and counted.  Every count of the
// header is checked against the bytes before anything is allocated.
//
// Writing: x, y, z (float when the mesh holds floats, else double), the
// normals per point as normal_x, normal_y and normal_z (floats when every
// value is one and the points are floats, else doubles) and the colours as
// rgb (rgba with alpha), a 4-byte unsigned integer, in any of the three
// kinds; binary by default.
#ifndef XYZIO_FORMATS_PCD_FILE_HPP
#define XYZIO_FORMATS_PCD_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace xyzio {

enum class pcd_data { ascii, binary, compressed };

// What a PCD file told besides its mesh.
struct pcd_cloud {
  mesh m;
  pcd_data data = pcd_data::binary;
  std::string version; // "0.7"
  std::int64_t width = 0;
  std::int64_t height = 0;
  // Where the cloud was seen from: tx ty tz qw qx qy qz (0 0 0 1 0 0 0 when
  // the header gives none).
  std::array<double, 7> viewpoint{ 0, 0, 0, 1, 0, 0, 0 };
  // Points of an organised cloud left out as missing (x, y or z not a number).
  std::int64_t missing = 0;
};

struct pcd_write_options {
  pcd_data data = pcd_data::binary;
};

// Errors: title "PCD", the line (header, ascii body) or "at byte N: ".
result<pcd_cloud> read_pcd(const source &from);

// The whole file in memory; path names the file in errors only.
result<std::string> pcd_bytes(const mesh &m, const pcd_write_options &options = {},
                              const std::string &path = "");

// Written whole or not at all (atomic_file.hpp).
status write_pcd(const mesh &m, const std::string &path, const pcd_write_options &options = {});

} // namespace xyzio

#endif
