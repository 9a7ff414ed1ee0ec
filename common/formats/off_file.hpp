// OFF files, read and written by the library.
//
// Reading: the headers OFF, COFF (a colour after each point: three or
// four integers from 0 to 255, or reals from 0 to 1, kept), NOFF (a
// normal after each point, kept per point as the file gives it, refused
// as a coordinate is when it is beyond what a double holds) and CNOFF
// (both: normal first); '#' comments anywhere; the counts of points,
// faces and edges (the edge count is not used); a face is "n i1 ... in",
// a colour after it dropped.
// The counts are enforced both ways: a file that ends early, or holds
// more than its counts say, is refused, as is a reference outside the
// points.  A binary OFF ("OFF BINARY") is refused as such.  The arrays
// are made for no more points and triangles than the bytes could hold, and
// none from the first part read on a thread whose first record is refused
// (text_records.hpp), so that a refused file costs memory in proportion to
// its bytes, not to its counts.
//
// Writing: OFF, or COFF when the mesh has colours, NOFF (CNOFF) when it has
// normals per point; normals per face corner and lines are not held.
// Only what the reader reads back is written: a coordinate or a normal
// value that is not finite (or that a float does not hold, for floats),
// a byte colour that is no integer from 0 to 255 and a real one that is
// not finite are refused, naming the point, before anything is written.
#ifndef XYZIO_FORMATS_OFF_FILE_HPP
#define XYZIO_FORMATS_OFF_FILE_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"

#include <string>

namespace xyzio {

// Errors: title "OFF", with the line.
result<mesh> read_off(const source &from);
// The same, on the threads options chooses (read_options).
result<mesh> read_off_with(const source &from, const read_options &options);

struct off_write_options {}; // none yet: OFF, or COFF with colours, as text

// Written whole or not at all (atomic_file.hpp); errors: title "OFF",
// the path, a point's with the point as item, faces numbered from 0 as
// the mesh holds them.
status write_off(const mesh &m, const std::string &path, const off_write_options &options = {});

// The same file in memory; its errors name no file.
result<std::string> off_bytes(const mesh &m, const off_write_options &options = {});

} // namespace xyzio

#endif
