// The library's readers against the floor of reading a file, one process
// a read, for bench/read-floor to run in turns:
//
//   read_floor make DIR MILLIONS   writes DIR/{doubles,floats,ascii}.ply,
//                                  DIR/mesh.obj and DIR/mesh.stl: a sphere
//                                  of about MILLIONS million points and
//                                  twice as many triangles
//   read_floor ours FILE           the library's reader of FILE's format
//   read_floor floor FILE          one read() of the whole file into fresh
//                                  memory
//   read_floor fread-stl FILE      a binary STL fread into an array of
//                                  50-byte records
//   read_floor touch MIB           MIB of memory allocated, touched, freed
//   read_floor write IN OUT        IN read, then the library's writer of
//                                  OUT's format (binary PLY, OBJ) timed
//   read_floor write-floor IN OUT  IN read into memory, then one write()
//                                  of its bytes into the new file OUT timed
//
// A write prints its seconds (the file made, synced not).
// A read prints "SECONDS PEAK_MIB ARRAY_MIB": the wall-clock seconds of
// the read alone, the process's peak resident size (VmHWM, the mapped
// file's pages included) and the bytes of the arrays the read returns.
// XYZIO_THREADS chooses the library's threads.
#include "bench_meshes.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::seconds_since;
using bench::sphere;

bool ends_with(const std::string &s, const char *tail)
{
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

double peak_mib()
{
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
  return -1;
}

int failed(const xyzio::error &e)
{
  std::fprintf(stderr, "read_floor: %s: line %ld: %s\n", e.file.c_str(), e.line,
               e.explanation.c_str());
  return 1;
}

int make(const std::string &dir, double millions)
{
  // points = 2 rings (rings - 1) + 2
  const int rings = static_cast<int>(std::sqrt(millions * 1e6 / 2) + 0.5);
  xyzio::mesh m = sphere(rings);
  xyzio::ply_write_options ascii;
  ascii.encoding = xyzio::ply_encoding::ascii;
  xyzio::stl_write_options binary;
  for (xyzio::status s :
       { xyzio::write_ply(m, dir + "/doubles.ply"), xyzio::write_ply(m, dir + "/ascii.ply", ascii),
         xyzio::write_obj(m, dir + "/mesh.obj"), xyzio::write_stl(m, dir + "/mesh.stl", binary) })
    if (s)
      return failed(*s);
  for (double &v : m.points.xyz)
    v = static_cast<float>(v);
  m.floats = true;
  if (xyzio::status s = xyzio::write_ply(m, dir + "/floats.ply"))
    return failed(*s);
  return 0;
}

xyzio::result<xyzio::mesh> read_any(const std::string &file)
{
  const xyzio::source from = xyzio::file_source(file);
  return ends_with(file, ".ply")   ? xyzio::read_ply(from)
         : ends_with(file, ".obj") ? xyzio::read_obj(from)
         : ends_with(file, ".off") ? xyzio::read_off(from)
                                   : xyzio::read_stl(from);
}

int ours(const std::string &file)
{
  const auto start = std::chrono::steady_clock::now();
  xyzio::result<xyzio::mesh> m = read_any(file);
  const double seconds = seconds_since(start);
  if (!m)
    return failed(m.failure());
  const xyzio::mesh &r = m.value();
  const double bytes = 8.0 * (r.points.xyz.size() + r.colours.values.size())
                       + 4.0 * (r.faces.data.size() + r.faces.pointer.size());
  std::printf("%.4f %.1f %.1f\n", seconds, peak_mib(), bytes / (1 << 20));
  return 0;
}

off_t file_size(int fd)
{
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

int floor_read(const std::string &file)
{
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(file.c_str(), O_RDONLY);
  const off_t size = fd < 0 ? -1 : file_size(fd);
  if (size < 0)
    return 1;
  std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(size)]);
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(size)) {
    const ssize_t n = read(fd, bytes.get() + got, static_cast<std::size_t>(size) - got);
    if (n <= 0)
      return 1;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  const double seconds = seconds_since(start);
  std::printf("%.4f %.1f %.1f\n", seconds, peak_mib(), static_cast<double>(size) / (1 << 20));
  return 0;
}

struct facet {
  float normal[3], corner[9];
  unsigned short attributes;
};

int fread_stl(const std::string &file)
{
  const auto start = std::chrono::steady_clock::now();
  std::FILE *f = std::fopen(file.c_str(), "rb");
  char header[80];
  std::uint32_t count = 0;
  if (!f || std::fread(header, 1, 80, f) != 80 || std::fread(&count, 4, 1, f) != 1)
    return 1;
  std::unique_ptr<facet[]> facets(new facet[count]);
  for (std::uint32_t k = 0; k < count; k++)
    if (std::fread(&facets[k], 50, 1, f) != 1)
      return 1;
  std::fclose(f);
  const double seconds = seconds_since(start);
  std::printf("%.4f %.1f %.1f\n", seconds, peak_mib(), count * sizeof(facet) / double(1 << 20));
  return 0;
}

int write_ours(const std::string &in, const std::string &out)
{
  xyzio::result<xyzio::mesh> m = read_any(in);
  if (!m)
    return failed(m.failure());
  const auto start = std::chrono::steady_clock::now();
  xyzio::status s =
      ends_with(out, ".ply") ? xyzio::write_ply(m.value(), out) : xyzio::write_obj(m.value(), out);
  const double seconds = seconds_since(start);
  if (s)
    return failed(*s);
  std::printf("%.4f\n", seconds);
  return 0;
}

int write_floor(const std::string &in, const std::string &out)
{
  std::ifstream file(in, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    return 1;
  for (std::size_t put = 0; put < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    if (n <= 0)
      return 1;
    put += static_cast<std::size_t>(n);
  }
  close(fd);
  std::printf("%.4f\n", seconds_since(start));
  return 0;
}

int touch(std::size_t mib)
{
  const std::size_t bytes = mib << 20;
  char *p = static_cast<char *>(std::malloc(bytes));
  if (!p)
    return 1;
  for (std::size_t k = 0; k < bytes; k += 4096)
    p[k] = 1;
  std::free(p);
  return 0;
}

} // namespace

int main(int argc, char *argv[])
{
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "make" && argc == 4)
    return make(argv[2], std::atof(argv[3]));
  if (verb == "ours" && argc == 3)
    return ours(argv[2]);
  if (verb == "floor" && argc == 3)
    return floor_read(argv[2]);
  if (verb == "fread-stl" && argc == 3)
    return fread_stl(argv[2]);
  if (verb == "write" && argc == 4)
    return write_ours(argv[2], argv[3]);
  if (verb == "write-floor" && argc == 4)
    return write_floor(argv[2], argv[3]);
  if (verb == "touch" && argc == 3)
    return touch(static_cast<std::size_t>(std::atol(argv[2])));
  std::fputs("usage: read_floor make DIR MILLIONS | ours FILE | floor FILE | fread-stl FILE | "
             "touch MIB | write IN OUT | write-floor IN OUT\n",
             stderr);
  return 2;
}
