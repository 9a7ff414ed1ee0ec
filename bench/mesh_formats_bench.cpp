// The reading and writing of the common mesh formats, by the library and
// by assimp, in this process: the best time of ROUNDS, in seconds, printed
// alone on standard output (bench/mesh-formats puts them side by side).
//
//   mesh_formats_bench read-ours FILE ROUNDS
//   mesh_formats_bench read-assimp FILE ROUNDS
//   mesh_formats_bench write-ours IN FORMAT OUT ROUNDS     IN read once, OUT timed
//   mesh_formats_bench write-assimp IN FORMAT OUT ROUNDS
//
// FORMAT is one of ply (binary), ply-ascii, off, obj, stl (binary): every
// write of a run starts from the one mesh read from IN, as each writer
// holds it.  "n/a" when the library or assimp has no reader or writer of
// the format (assimp writes no OFF).
#include "convert/mesh_formats.hpp"
#include "formats/obj_file.hpp"
#include "formats/off_file.hpp"
#include "formats/ply_file.hpp"
#include "formats/stl_file.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

double best_of(int rounds, const std::function<bool()> &work)
{
  double best = 1e30;
  for (int k = 0; k < rounds; k++) {
    auto start = std::chrono::steady_clock::now();
    if (!work())
      return -1;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

struct write_format {
  const char *name;      // as FORMAT names it
  const char *assimp_id; // assimp's exporter, or null where it has none
  xyzio::status (*write)(const xyzio::mesh &m, const std::string &path);
};

const write_format write_formats[] = {
  { "ply", "plyb",
    [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_ply(m, path); } },
  { "ply-ascii", "ply",
    [](const xyzio::mesh &m, const std::string &path) {
      xyzio::ply_write_options ascii;
      ascii.encoding = xyzio::ply_encoding::ascii;
      return xyzio::write_ply(m, path, ascii);
    } },
  { "off", nullptr,
    [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_off(m, path); } },
  { "obj", "obj",
    [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_obj(m, path); } },
  { "stl", "stlb",
    [](const xyzio::mesh &m, const std::string &path) { return xyzio::write_stl(m, path); } },
};

const write_format *write_format_named(const std::string &name)
{
  for (const write_format &f : write_formats)
    if (name == f.name)
      return &f;
  return nullptr;
}

int not_available()
{
  std::printf("n/a\n");
  return 0;
}

int print(double seconds)
{
  if (seconds < 0) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("%.4f\n", seconds);
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc < 4)
    return 2;
  const std::string mode = argv[1];
  const std::string in = argv[2];
  const int rounds = std::atoi(argv[argc - 1]);
  if (mode == "read-ours") {
    const xyzkit::library_format *format = xyzkit::library_format_of(in);
    if (!format) {
      std::printf("n/a\n");
      return 0;
    }
    return print(best_of(rounds, [&] { return format->read(xyzio::file_source(in)).ok(); }));
  }
  if (mode == "read-assimp")
    return print(best_of(rounds, [&] {
      Assimp::Importer importer;
      return importer.ReadFile(in, 0) != nullptr;
    }));
  if (argc < 6)
    return 2;
  const write_format *format = write_format_named(argv[3]);
  const std::string out = argv[4];
  if (!format)
    return 2;
  if (mode == "write-ours") {
    const xyzkit::library_format *reader = xyzkit::library_format_of(in);
    if (!reader)
      return not_available();
    xyzio::result<xyzio::mesh> m = reader->read(xyzio::file_source(in));
    if (!m)
      return print(-1);
    return print(best_of(rounds, [&] { return !format->write(m.value(), out); }));
  }
  if (mode == "write-assimp") {
    if (!format->assimp_id)
      return not_available();
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(in, 0);
    if (!scene)
      return print(-1);
    return print(best_of(rounds, [&] {
      Assimp::Exporter exporter;
      return exporter.Export(scene, format->assimp_id, out) == aiReturn_SUCCESS;
    }));
  }
  return 2;
}
