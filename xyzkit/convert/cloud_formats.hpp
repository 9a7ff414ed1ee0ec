// The point cloud formats the library reads and writes itself (PCD, LAS
// and the text clouds xyzn, xyzrgb and pts; common/formats/pcd_file.hpp,
// las_file.hpp, cloud_text.hpp), by extension: read in this process, with
// what each file tells besides its points (a PCD's viewpoint and missing
// points, a LAS file's classes, returns and grid) given as notes for the
// report, and written without assimp.  A format is one row of the table in
// cloud_formats.cpp: its extension, its name, its reader and its writer.
#ifndef XYZKIT_CLOUD_FORMATS_HPP
#define XYZKIT_CLOUD_FORMATS_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "convert/mesh_data.hpp"
#include "convert/mesh_export.hpp"

#include <string>

namespace xyzkit {

struct cloud_format {
  const char *extension; // lowercase, without the dot: "pcd"
  const char *name;      // as the reports name it: "PCD"
  bool colours;          // the format holds a colour for each point
  bool normals;          // the format holds a normal for each point
  // The file at path read, its refusals naming it; a file of no points is
  // refused, as by the other library formats.
  xyzio::result<imported_mesh> (*read)(const std::string &path);
  // The set written at path; notes gets what the report should tell of it.
  xyzio::status (*write)(const xyzio::mesh &set, const std::string &path,
                         const export_options &options, std::vector<std::string> &notes);
};

// The cloud format of path by its extension (any case), or null.
const cloud_format *cloud_format_of(const std::string &path);

} // namespace xyzkit

#endif
