// The data of the three formats as owned arrays.
#ifndef XYZIO_DATA_HPP
#define XYZIO_DATA_HPP

#include <cstddef>
#include <vector>

namespace xyzio {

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
