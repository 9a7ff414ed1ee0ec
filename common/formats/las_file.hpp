// LAS point clouds (versions 1.0 to 1.4, point data record formats 0 to
// 10, uncompressed), read and written by the library.
//
// Reading: each point's x, y and z are its record's integers times the
// header's scale plus its offset, each the correctly rounded double of
// that sum; the RGB of formats 2, 3, 5, 7, 8 and 10 become byte colours
// (when any value of the file is above 255 every value is taken as 16-bit
// and divided by 257 to the nearest byte, else as a byte).  Intensity,
// return numbers, classification and GPS time are counted in the mesh's
// dropped, and summarised in the cloud's facts.  The header's point count
// (the legacy count and the 1.4 count both), points by return and bounds
// are held to the records; variable-length records and the extra bytes of
// a record are passed over by their declared sizes; a file cut short is
// refused with its byte, a LAZ file (compressed) by name.
//
// Writing: LAS 1.4, point format 7 with colours, 6 without; each
// coordinate the nearest integer of the scale (0.001 by default) above an
// offset that is the minimum rounded down to a multiple of the scale.  A
// grid given with the mesh (a cloud read from LAS) is written as it is.
#ifndef XYZIO_FORMATS_LAS_FILE_HPP
#define XYZIO_FORMATS_LAS_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace xyzio {

// The integers of a LAS file's points and what makes them coordinates:
// point i's x is xyz[3 i] times scale[0] plus offset[0], and so on.
struct las_grid {
  std::array<double, 3> scale{ 0.001, 0.001, 0.001 };
  std::array<double, 3> offset{ 0, 0, 0 };
  std::vector<std::int32_t> xyz;
};

// What a LAS file told besides its mesh.
struct las_cloud {
  mesh m;
  las_grid grid;
  int version_major = 1;
  int version_minor = 0;
  int point_format = 0;
  std::int64_t extra_bytes = 0;            // of each record past its format's fields
  std::array<std::int64_t, 256> classes{}; // points of each classification
  std::array<std::int64_t, 16> returns{};  // points of each return number
  bool gps_time = false;
  bool colours_16_bit = false; // the colours were read as 16-bit values
};

struct las_write_options {
  double scale = 0.001; // of every axis
  // The integers to write, with their scale and offset, when the mesh came
  // from a LAS file (its points unchanged); null: made from the points.
  const las_grid *grid = nullptr;
};

// What the writer made of the points: the largest change of a coordinate
// between the mesh's double and the file's integer times the scale plus
// the offset (0 for a grid written as it was).
struct las_written {
  double largest_change = 0;
  std::array<double, 3> scale{};
  std::array<double, 3> offset{};
};

// Errors: title "LAS", "at byte N: " for a fault in the file.
result<las_cloud> read_las(const source &from);

// The whole file in memory; path names the file in errors only.
result<std::string> las_bytes(const mesh &m, const las_write_options &options = {},
                              const std::string &path = "", las_written *written = nullptr);

// Written whole or not at all (atomic_file.hpp).
status write_las(const mesh &m, const std::string &path, const las_write_options &options = {},
                 las_written *written = nullptr);

} // namespace xyzio

#endif
