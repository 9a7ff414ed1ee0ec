// Writing the set, the format chosen by the name:
//
//   PREFIX, PREFIX.xyz, .xyzf, .xyzl   our data set: PREFIX.xyz, with
//                                      PREFIX.xyzf for faces and
//                                      PREFIX.xyzl for lines
//   .off                               the library's OFF writer (COFF
//                                      with colours)
//   .ply                               the library's PLY writer, binary
//                                      little endian, or ASCII
//   .obj                               the library's OBJ writer (v, f, l,
//                                      p; colours as v x y z r g b)
//   .stl                               the library's STL writer, binary or
//                                      ASCII, the facet normals by the
//                                      right-hand rule
//   .pcd .las .xyzn .xyzrgb .pts      the library's point cloud writers
//                                      (cloud_formats.hpp): the points
//                                      and their colours
//   anything else assimp writes        through assimp's exporter, into
//   (.gltf, .glb, .dae, ...)           memory in a child process under
//                                      the import's limits, its files (a
//                                      glTF's .bin) then written here as
//                                      one group
//
// Every file is replaced whole, the files of one output all or nothing
// (commit_group in atomic_file.hpp), and a failure leaves what was there.
#ifndef XYZKIT_MESH_EXPORT_HPP
#define XYZKIT_MESH_EXPORT_HPP

#include "api/set_write.hpp"
#include "api/xyzio_error.hpp"
#include "convert/mesh_data.hpp"
#include "convert/mesh_import.hpp"
#include "formats/las_file.hpp"
#include "formats/pcd_file.hpp"

#include <memory>
#include <string>

namespace xyzkit {

enum class format_kind { ours, off, stl, ply, obj, cloud, assimp, unknown };

struct cloud_format;

struct output_format {
  format_kind kind = format_kind::unknown;
  std::string assimp_id; // for assimp: the exporter's id ("obj")
  std::string name;      // as the report names it: "OBJ"
  bool triangles_only = false;
  bool holds_lines = true;
  bool keeps_free_points = true;       // points no face or line uses are written too
  const cloud_format *cloud = nullptr; // for a cloud: its row (cloud_formats.hpp)
};

struct export_options {
  bool ascii = false; // PLY and STL as text
  // What an export through assimp may take: it runs in a child process,
  // held to these as an import is (mesh_import.hpp); the hooks are unused.
  import_limits limits;
  xyzio::pcd_data pcd = xyzio::pcd_data::binary;
  double las_scale = 0; // LAS's step of every axis; 0: the set's own grid, else 0.001
  // The LAS grid of the file read (imported_mesh::las_grid), written again
  // as it was unless las_scale is given.
  std::shared_ptr<const xyzio::las_grid> las_grid;
};

// Whether a name is our data set: no extension, or .xyz, .xyzf or .xyzl.
bool is_our_set(const std::string &path);
// The name without .xyz, .xyzf or .xyzl.
std::string set_prefix(const std::string &path);

output_format output_format_of(const std::string &path, const export_options &options);

// The names a write put in place, and the old ones it removed.
using xyzio::written_files;

// Our set written by the library's writer (api/set_write.hpp), its names
// checked first (check_our_set_names).
xyzio::status write_our_set(const xyzio::mesh &mesh, const std::string &prefix,
                            written_files *written = nullptr);

// Refuses a prefix one of whose names is not a regular file, or two of
// whose names are one file (check_set_names in api/set_write.hpp).
xyzio::status check_our_set_names(const std::string &prefix);

// Refusals name path; written, if given, gets the files put in place.
xyzio::status export_mesh(const xyzio::mesh &mesh, const std::string &path,
                          const output_format &format, const export_options &options,
                          written_files *written = nullptr);

} // namespace xyzkit

#endif
