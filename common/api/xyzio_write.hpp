// Writing the three formats.
//
// XYZ: one point a line, "x y z" with single spaces, each number as
// numbers/number_text.hpp writes it; with colours, "x y z red green blue", the
// colours as integers from 0 to 255 (point_colours.hpp).  XYZF and XYZL:
// one face (polyline) a line, its point references 0-based, separated by
// single spaces.  Each comment of the options comes first as its own line,
// "# " and the text ("#" alone for an empty one); a point file with colours
// starts with the line that says it holds them, before the comments.
// Every line, the last included, ends with a line feed.  Files are
// replaced whole (atomic_file.hpp); on an error nothing is written or
// replaced.
//
// Refused, with an error naming what is wrong: a comment holding a line
// feed; a coordinate that is infinite or NaN (or, writing floats, beyond
// the float range, or too small for a float but 0), with item the point
// (from 0) and line its line in the file; colours not one for each point,
// or one that is NaN or (given as bytes) not an integer from 0 to 255; a
// face or line of no references (its empty line would be skipped on
// reading) or with a negative one, and in write_set a reference to a
// point that is not there; an index list whose offsets do not fit its
// data.
#ifndef XYZIO_API_XYZIO_WRITE_HPP
#define XYZIO_API_XYZIO_WRITE_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"

#include <string>
#include <vector>

namespace xyzio {

struct write_options {
  std::vector<std::string> comments;
  bool floats = false; // the coordinates came as floats: write each as the float it is
  // A colour for each point, or null (or none) for a file of points alone.
  // Bytes are written as they are, reals from 0 to 1 as the nearest byte;
  // an alpha is left out.
  const point_colours *colours = nullptr;
  // The text goes on from an earlier part of the same file: neither the
  // colours' line nor the comments come before it.
  bool continued = false;
};

status write_points(const std::string &filename, const point_set &points,
                    const write_options &options = {});

status write_index(index_kind kind, const std::string &filename, const index_list &items,
                   const write_options &options = {});

// PREFIX.xyz and PREFIX.xyzf (faces) or PREFIX.xyzl (lines), replaced
// together once both are written; every reference must name a point.
// Everything is checked before a file is made; the text is then made on
// several threads and written as it is made (the library's set writer).
// The set the prefix names is replaced whole: a PREFIX.xyzl beside new
// faces (a PREFIX.xyzf beside new lines) is removed in the same step.  On
// a refusal at any step every old file stays as it was (commit_group in
// atomic_file.hpp; only a crash or SIGKILL between the renames may leave
// a mixed set).
status write_set(const std::string &prefix, const point_set &points, index_kind kind,
                 const index_list &items, const write_options &options = {});

// The same texts appended to out (left as it was on an error); filename
// only names the file in the errors.
status append_points(std::string &out, const point_set &points, const write_options &options = {},
                     const std::string &filename = "");
status append_index(std::string &out, index_kind kind, const index_list &items,
                    const write_options &options = {}, const std::string &filename = "");

} // namespace xyzio

#endif
