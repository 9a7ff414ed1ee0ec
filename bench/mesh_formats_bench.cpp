// The reading and writing of the common mesh formats, by the library and
// by assimp, in this process: the best time of ROUNDS, in seconds, printed
// alone on standard output (bench/mesh-formats puts them side by side).
//
//   mesh_formats_bench read-ours FILE ROUNDS
//   mesh_formats_bench read-assimp FILE ROUNDS
//   mesh_formats_bench write-ours IN OUT ROUNDS      IN read once, OUT timed
//   mesh_formats_bench write-assimp IN OUT ROUNDS
//
// "n/a" when the library has no reader or writer of the format.
#include "mesh_formats.hpp"
#include "off_file.hpp"
#include "ply_file.hpp"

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

std::string extension(const std::string &path)
{
  return path.substr(path.rfind('.') + 1);
}

const char *assimp_id(const std::string &ext)
{
  if (ext == "ply")
    return "plyb";
  if (ext == "stl")
    return "stlb";
  return ext == "obj" ? "obj" : ext == "off" ? "off" : "";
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
  const std::string out = argv[3];
  const std::string ext = extension(out);
  if (mode == "write-ours") {
    const xyzkit::library_format *format = xyzkit::library_format_of(in);
    xyzio::result<xyzio::mesh> m = format->read(xyzio::file_source(in));
    if (!m)
      return print(-1);
    if (ext == "ply")
      return print(best_of(rounds, [&] { return !xyzio::write_ply(m.value(), out); }));
    if (ext == "off")
      return print(best_of(rounds, [&] { return !xyzio::write_off(m.value(), out); }));
    std::printf("n/a\n");
    return 0;
  }
  if (mode == "write-assimp") {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(in, 0);
    if (!scene || !*assimp_id(ext))
      return print(-1);
    return print(best_of(rounds, [&] {
      Assimp::Exporter exporter;
      return exporter.Export(scene, assimp_id(ext), out) == aiReturn_SUCCESS;
    }));
  }
  return 2;
}
