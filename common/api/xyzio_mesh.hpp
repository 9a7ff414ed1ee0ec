// A mesh as the readers of the common mesh formats (OFF, PLY, OBJ, STL)
// give it and their writers take it: points in the file's own order and
// indexing, faces and polylines as 0-based index lists, and what the file
// held that the mesh does not keep, for a report.
#ifndef XYZIO_API_XYZIO_MESH_HPP
#define XYZIO_API_XYZIO_MESH_HPP

#include "api/xyzio_data.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace xyzio {

// Something of the file left out of the mesh: what ("normals", "texture
// coordinates", "materials") and how many of it (values, lines or
// elements, as the reader counts them).
struct dropped_part {
  std::string what;
  std::int64_t count = 0;
};

struct mesh {
  point_set points;
  point_colours colours; // one for each point, or none
  index_list faces;      // 0-based references
  index_list lines;      // 0-based references
  // The file declared its coordinates as 32-bit floats (a PLY float
  // property, STL): a writer writes them back as floats.
  bool floats = false;
  // Two-point edges the file held (PLY's edge element), which the lines
  // hold joined where an edge starts at the end of the one before it.
  std::int64_t edges = 0;
  std::vector<dropped_part> dropped;
};

} // namespace xyzio

#endif
