#include "convert/mesh_formats.hpp"

#include "convert/mesh_export.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace xyzkit {
namespace {

const library_format formats[] = {
  { "off", "OFF", xyzio::read_off },
  { "ply", "PLY", xyzio::read_ply },
  { "obj", "OBJ", xyzio::read_obj },
  { "stl", "STL", xyzio::read_stl },
};

} // namespace

std::string extension_of(const std::string &path)
{
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const library_format *library_format_of(const std::string &path)
{
  const std::string ext = extension_of(path);
  auto found = std::find_if(std::begin(formats), std::end(formats),
                            [&](const library_format &f) { return ext == f.extension; });
  return found == std::end(formats) ? nullptr : found;
}

xyzio::result<imported_mesh> read_library_format(const library_format &format,
                                                 const std::string &path)
{
  // A file that cannot be read is refused with the system's reason alone,
  // as for every other format.
  if (access(path.c_str(), R_OK) != 0)
    return refusal(path, std::strerror(errno));
  xyzio::result<xyzio::mesh> read = format.read(xyzio::file_source(path));
  if (!read) {
    const xyzio::error &e = read.failure();
    std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
    return refusal(path, where + e.explanation);
  }
  xyzio::mesh &m = read.value();
  // A file may well count no points (an OFF of "0 0 0", an OBJ of comments
  // alone), but our set cannot hold none: nothing is written from it.
  if (m.points.count() == 0)
    return refusal(path, "the file holds no points");
  imported_mesh set;
  set.mesh = std::move(m);
  return set;
}

} // namespace xyzkit
