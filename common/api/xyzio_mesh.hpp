// A mesh as the readers of the common mesh formats (OFF, PLY, OBJ, STL)
// give it and their writers take it: points in the file's own order and
// indexing, faces and polylines as 0-based index lists, and what the file
// held that the mesh does not keep, for a report.  It is the one mesh of
// the library and of every program on it: a reader fills it, a writer,
// a conversion, a picture and a page take it as it is.
//
// Three choices hold for every reader and every consumer:
//
// - Coordinates are always doubles.  floats says the file declared them
//   as 32-bit floats; a float widens to a double exactly, so nothing is
//   lost, and a writer given floats writes each back as the float it is.
//   One type serves every consumer (pictures, writers, bindings) with no
//   second layout to branch on, and the widening happens in the one pass
//   that writes the array: a reader writes each array once.
//
// - Faces and lines always carry their offsets (index_list::pointer), even
//   when every face is a triangle: pointer of a mesh of triangles is
//   0, 3, 6, ..., 3 * count().  One layout serves every consumer; a reader
//   fills the offsets in the same pass as the references, so they cost one
//   sequential write of 4 bytes a face.
//
// - Normals are kept as the file gives them (point_normals): none, one per
//   point or one per face corner, as doubles like the coordinates.  A file
//   may give normals either way (an OBJ's per corner, a PLY's per vertex),
//   and turning one into the other loses what the file said, so the mesh
//   holds the kind the file has: PLY and NOFF per point, OBJ per corner
//   (when every corner names one; what a reader leaves out is listed
//   under dropped).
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

// What a normal belongs to.
enum class normal_kind {
  none,       // the mesh holds no normals
  per_point,  // normal i belongs to point i
  per_corner, // normal k belongs to face corner k, in the order of faces.data
};

// The normals of a mesh: x, y, z of each, one after the other, as the file
// wrote them (not made of unit length).  xyz holds 3 values for each point
// (per_point) or each entry of faces.data (per_corner), and none for none.
struct point_normals {
  normal_kind kind = normal_kind::none;
  std::vector<double> xyz;

  bool empty() const { return kind == normal_kind::none; }
};

struct mesh {
  point_set points;      // doubles; see floats
  point_colours colours; // one for each point, or none
  index_list faces;      // 0-based references, with their offsets
  index_list lines;      // 0-based references, with their offsets
  point_normals normals; // as the file gives them, or none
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
