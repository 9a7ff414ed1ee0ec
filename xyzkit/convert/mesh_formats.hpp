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

// The library's format of path by its extension (any case), or null.
const library_format *library_format_of(const std::string &path);

// The file read with its format's reader, as the conversion carries it;
// a refusal names the file, and the line where the reader tells one.
xyzio::result<mesh_data> read_library_format(const library_format &format, const std::string &path);

// The set's arrays lent to the library's writers without a copy: moved
// into a library mesh for as long as the loan lives, and back after.
class library_mesh_loan {
public:
  explicit library_mesh_loan(mesh_data &set);
  ~library_mesh_loan();
  library_mesh_loan(const library_mesh_loan &) = delete;
  library_mesh_loan &operator=(const library_mesh_loan &) = delete;

  const xyzio::mesh &mesh() const { return mesh_; }

private:
  mesh_data &set_;
  xyzio::mesh mesh_;
};

} // namespace xyzkit

#endif
