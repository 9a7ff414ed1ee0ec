// The neutral set a conversion carries from the reader to the writer:
// points as double x, y, z with their colours when the source has them,
// faces and polylines as index lists of 0-based references, and what the
// reading dropped or joined, for the report.
#ifndef XYZKIT_MESH_DATA_HPP
#define XYZKIT_MESH_DATA_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "formats/las_file.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xyzkit {

// What was left out or merged on the way in; all zero for our own format.
struct import_counts {
  std::int64_t meshes = 0;           // mesh instances read (a mesh under two nodes counts twice)
  std::int64_t vertices = 0;         // vertices of those instances, before joining
  std::int64_t segments = 0;         // two-point line primitives read
  std::int64_t point_primitives = 0; // one-point primitives read (kept as points)
  std::int64_t with_normals = 0;     // mesh instances whose normals were dropped
  std::int64_t with_colours = 0;     // ... vertex colours
  std::int64_t with_texcoords = 0;   // ... texture coordinates
  // Two-point edges read by the library (PLY), joined as segments are;
  // last, so that the child's counts (mesh_wire.cpp) keep their order.
  std::int64_t edges = 0;
};

struct mesh_data {
  xyzio::point_set points;
  // A colour for each point, as the file gave them (the library's readers,
  // our point files' colour columns); none from an import.
  xyzio::point_colours colours;
  xyzio::index_list faces;
  xyzio::index_list lines;
  bool floats = false; // the coordinates came as 32-bit floats
  import_counts counts;
  // What the library's readers left out of the file, for the report.
  std::vector<xyzio::dropped_part> dropped;
  // What else the file told (a cloud's viewpoint, its classes), a line of
  // the report each.
  std::vector<std::string> notes;
  // A LAS file's integers, scale and offset, which a LAS writer writes
  // again as they were while the points are the ones read.
  std::shared_ptr<const xyzio::las_grid> las_grid;
};

// A refusal: title "xyzkit", the reason as explanation, the file it is
// about; printed as "xyzkit: cannot convert FILE: REASON".
inline xyzio::error refusal(std::string file, std::string reason)
{
  return xyzio::error{ "xyzkit", std::move(reason), std::move(file) };
}

inline std::string refusal_text(const xyzio::error &e)
{
  return "xyzkit: cannot convert " + e.file + ": " + e.explanation;
}

} // namespace xyzkit

#endif
