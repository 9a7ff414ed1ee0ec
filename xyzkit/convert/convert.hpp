// xyzkit convert IN OUT: the whole conversion, with what it read, dropped,
// joined and wrote reported on a stream the caller gives.
//
// IN is our data set (a bare prefix, a name ending in .xyz, .xyzf or
// .xyzl, or NAME when NAME.xyz exists: PREFIX.xyz with PREFIX.xyzf and
// PREFIX.xyzl when they exist), taken as it is, a file of a format the
// library reads itself (OFF, PLY, OBJ, STL: mesh_formats.hpp), read here
// with its points as the file holds them, or any model assimp reads,
// imported in a child process (mesh_import.hpp).  OUT is written as
// mesh_export.hpp says.  Nothing is written when the conversion is
// refused.
#ifndef XYZKIT_CONVERT_HPP
#define XYZKIT_CONVERT_HPP

#include "api/xyzio_error.hpp"
#include "convert/mesh_data.hpp"
#include "convert/mesh_export.hpp"
#include "convert/mesh_import.hpp"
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

// What IN is, decided here for every subcommand: our set (a name whose
// last part has no dot, one ending in .xyz, .xyzf or .xyzl, or NAME when
// NAME.xyz exists), a format the library reads (mesh_formats.hpp), a
// model assimp reads, or none of them.
enum class input_kind { ours, library, assimp, unknown };
input_kind input_kind_of(const std::string &in);

// IN of no format read here is refused as unknown_format (base/refusal.hpp).

// Reads IN into the set (our set as it is, its colours where columns
// says, the library's formats here, a model of assimp isolated), held to
// the limits' counts whatever IN is.
xyzio::result<imported_mesh> read_input(const std::string &in, const import_limits &limits,
                                        xyzio::colour_columns columns);

// Refusals are printed as refusal_text (base/refusal.hpp) says.  What the
// conversion leaves out is reported, each kind with its count and why the
// output holds none of it; when OUT is IN (one of its files, once the
// links are followed) and something would be left out, nothing is written
// and the refusal is one of usage (is_usage_refusal).
xyzio::status convert(const std::string &in, const std::string &out, const convert_options &options,
                      std::ostream &report);

} // namespace xyzkit

#endif
