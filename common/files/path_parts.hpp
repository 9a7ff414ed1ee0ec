// The two parts of a path by its last slash, as the writers name the
// folder a file goes in and the file's own name there.
#ifndef XYZIO_FILES_PATH_PARTS_HPP
#define XYZIO_FILES_PATH_PARTS_HPP

#include <string>

namespace xyzio {

// The folder: all before the last slash; "." without one, "/" for a file
// at the root.
inline std::string folder_of(const std::string &path)
{
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name in the folder: all after the last slash.
inline std::string base_of(const std::string &path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace xyzio

#endif
