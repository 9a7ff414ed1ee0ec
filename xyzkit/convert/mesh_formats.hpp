// The mesh formats the library reads and writes itself (common/*_file.hpp),
// by extension: read in this process (no child: the readers are ours,
// checked and fuzzed) and written without assimp.  A format is one row of
// the table in mesh_formats.cpp.
#ifndef XYZKIT_MESH_FORMATS_HPP
#define XYZKIT_MESH_FORMATS_HPP

#include "api/xyzio_error.hpp"
#include "api/xyzio_mesh.hpp"
#include "api/xyzio_read.hpp"
#include "convert/mesh_data.hpp"

#include <string>

namespace xyzkit {

struct library_format {
  const char *extension; // lowercase, without the dot: "ply"
  const char *name;      // as the reports name it: "PLY"
  xyzio::result<xyzio::mesh> (*read)(const xyzio::source &from);
};

// The extension of the name, lowercase, without the dot: "ply"; "" when
// none (a dot in a folder's name is no extension).
std::string extension_of(const std::string &path);

// The library's format of path by its extension (any case), or null.
const library_format *library_format_of(const std::string &path);

// The file read with its format's reader, as the conversion carries it;
// a refusal names the file, and the line where the reader tells one.
xyzio::result<imported_mesh> read_library_format(const library_format &format,
                                                 const std::string &path);

} // namespace xyzkit

#endif
