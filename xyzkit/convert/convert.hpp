// xyzkit convert IN OUT: the whole conversion, with what it read, dropped,
// joined and wrote reported on a stream the caller gives.
//
// IN is our data set (a bare prefix, or a name ending in .xyz, .xyzf or
// .xyzl: PREFIX.xyz with PREFIX.xyzf and PREFIX.xyzl when they exist),
// taken as it is, a file of a format the library reads itself (OFF, PLY,
// OBJ, STL: mesh_formats.hpp), read here with its points as the file holds them,
// or any model assimp reads, imported in a child process
// (mesh_import.hpp).  OUT is written as mesh_export.hpp says.  Nothing is
// written when the conversion is refused.
#ifndef XYZKIT_CONVERT_HPP
#define XYZKIT_CONVERT_HPP

#include "api/xyzio_error.hpp"
#include "mesh_data.hpp"
#include "mesh_export.hpp"
#include "mesh_import.hpp"
#include "sets/point_colours.hpp"

#include <functional>
#include <ostream>
#include <string>

namespace xyzkit {

struct convert_options {
  export_options output;
  bool triangulate = false; // split every polygon into triangles
  // Where the colours of our points file are (point_colours.hpp).
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  import_limits limits;
  // Told what the conversion is doing, now and then (for a progress
  // line), and given "" before a line of the report.
  std::function<void(const std::string &phase)> progress;
};

// Reads IN into the set (our set as it is, its colours where columns
// says, the library's formats here, a model of assimp isolated).
xyzio::result<mesh_data> read_input(const std::string &in, const import_limits &limits,
                                    xyzio::colour_columns columns);

// Refusals are printed as refusal_text (mesh_data.hpp) says.
xyzio::status convert(const std::string &in, const std::string &out, const convert_options &options,
                      std::ostream &report);

} // namespace xyzkit

#endif
