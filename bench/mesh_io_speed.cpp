// The library's OBJ and STL modules timed on their own, for a script that
// sets them beside other tools:
//
//   mesh_io_speed make FORMAT OUT       writes a sphere of 1M points and
//                                       2M triangles (obj, stl)
//   mesh_io_speed read FORMAT FILE      prints "read SECONDS"
//   mesh_io_speed write FORMAT FILE OUT reads FILE, then prints
//                                       "write SECONDS" for writing OUT
//
// Seconds are wall-clock, of the call alone.
#include "bench_meshes.hpp"
#include "formats/obj_file.hpp"
#include "formats/stl_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using bench::seconds_since;
using bench::sphere;

xyzio::result<xyzio::mesh> read(const std::string &format, const std::string &file)
{
  const xyzio::source from = xyzio::file_source(file);
  return format == "obj" ? xyzio::read_obj(from) : xyzio::read_stl(from);
}

xyzio::status write(const std::string &format, const xyzio::mesh &m, const std::string &out)
{
  return format == "obj" ? xyzio::write_obj(m, out) : xyzio::write_stl(m, out);
}

int failed(const xyzio::error &e)
{
  std::fprintf(stderr, "mesh_io_speed: %s: line %ld: %s\n", e.file.c_str(), e.line,
               e.explanation.c_str());
  return 1;
}

} // namespace

int main(int argc, char *argv[])
{
  const std::string verb = argc > 1 ? argv[1] : "", format = argc > 2 ? argv[2] : "";
  const bool known = format == "obj" || format == "stl";
  if (!known
      || !((verb == "make" && argc == 4) || (verb == "read" && argc == 4)
           || (verb == "write" && argc == 5))) {
    std::fputs("usage: mesh_io_speed make|read FORMAT FILE, mesh_io_speed write FORMAT FILE OUT "
               "(FORMAT: obj, stl)\n",
               stderr);
    return 2;
  }
  if (verb == "make") {
    if (xyzio::status s = write(format, sphere(708), argv[3]))
      return failed(*s);
    return 0;
  }
  auto start = std::chrono::steady_clock::now();
  xyzio::result<xyzio::mesh> m = read(format, argv[3]);
  const double read_seconds = seconds_since(start);
  if (!m)
    return failed(m.failure());
  if (verb == "read") {
    std::printf("read %.3f\n", read_seconds);
    return 0;
  }
  start = std::chrono::steady_clock::now();
  if (xyzio::status s = write(format, m.value(), argv[4]))
    return failed(*s);
  std::printf("write %.3f\n", seconds_since(start));
  return 0;
}
