// What a conversion carries from the reader to the writer: the library's
// mesh (api/xyzio_mesh.hpp), as every reader gives it and every writer
// takes it, and beside it what an import left out or merged, for the
// report.
#ifndef XYZKIT_MESH_DATA_HPP
#define XYZKIT_MESH_DATA_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "base/refusal.hpp"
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
};

// The mesh (its colours as the file gave them: the library's readers, our
// point files' colour columns; none from an import) and the import's
// counts, all zero for a file the library reads (whose own joins and
// drops are the mesh's edges and dropped).
struct imported_mesh {
  xyzio::mesh mesh;
  import_counts counts;
  // What else the file told (a cloud's viewpoint, its classes), a line of
  // the report each.
  std::vector<std::string> notes;
  // A LAS file's integers, scale and offset, which a LAS writer writes
  // again as they were while the points are the ones read.
  std::shared_ptr<const xyzio::las_grid> las_grid;
};

} // namespace xyzkit

#endif
