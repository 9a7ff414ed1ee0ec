// What a conversion carries from the reader to the writer: the library's
// mesh (api/xyzio_mesh.hpp), as every reader gives it and every writer
// takes it, and beside it what an import left out or merged, for the
// report.
#ifndef XYZKIT_MESH_DATA_HPP
#define XYZKIT_MESH_DATA_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"

#include <cstdint>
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
};

// A refusal: title "xyzkit", the reason as explanation, the file it is
// about; printed as "xyzkit: cannot convert FILE: REASON".
inline xyzio::error refusal(std::string file, std::string reason)
{
  return xyzio::error{ "xyzkit", std::move(reason), std::move(file) };
}

// The library's error as a refusal of the file it names.
inline xyzio::error refusal_of(const xyzio::error &e)
{
  return refusal(e.file, e.explanation);
}

// The refusal of a file of no format read or written here, in every
// subcommand: "unknown format".
inline xyzio::error unknown_format(std::string file)
{
  return refusal(std::move(file), "unknown format");
}

// A refusal of the command line as given (status 2), not of the files.
constexpr const char *usage_title = "xyzkit usage";

inline xyzio::error usage_refusal(std::string file, std::string reason)
{
  return xyzio::error{ usage_title, std::move(reason), std::move(file) };
}

inline bool is_usage_refusal(const xyzio::error &e)
{
  return e.title == usage_title;
}

inline std::string refusal_text(const xyzio::error &e)
{
  return "xyzkit: cannot convert " + e.file + ": " + e.explanation;
}

} // namespace xyzkit

#endif
