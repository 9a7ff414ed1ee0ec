// The data of the three formats as owned arrays.
#ifndef XYZIO_API_XYZIO_DATA_HPP
#define XYZIO_API_XYZIO_DATA_HPP

#include <cstddef>
#include <vector>

namespace xyzio {

// How a file gave its colours: none, integers from 0 to 255 (PLY uchar,
// COFF integers, the colour columns of a point file), or reals from 0 to 1
// (PLY float or double, COFF reals, OBJ).
enum class colour_kind { none, bytes, reals };

// A colour for each point, channels() values a point (red, green, blue,
// and alpha when there is one), each value as the file gave it: a byte as
// the integer 0 to 255, a real as read.  Empty when kind is none.
struct point_colours {
  colour_kind kind = colour_kind::none;
  bool alpha = false;
  std::vector<double> values;

  int channels() const { return alpha ? 4 : 3; }
  bool empty() const { return kind == colour_kind::none; }
};

// Points one after the other: x, y, z of point 0, then of point 1, ...
struct point_set {
  std::vector<double> xyz;

  int count() const { return static_cast<int>(xyz.size() / 3); }
};

// Faces (XYZF) or polylines (XYZL): item k is data[pointer[k]] up to, not
// including, data[pointer[k + 1]]; pointer holds count() + 1 offsets from 0.
struct index_list {
  std::vector<int> pointer{ 0 };
  std::vector<int> data;

  int count() const { return static_cast<int>(pointer.size()) - 1; }
};

// Which index file: faces (.xyzf) or lines (.xyzl).
enum class index_kind { faces, lines };

} // namespace xyzio

#endif
