// What xyzkit convert is measured against, one process, nothing more:
//   convert_baseline import FILE          assimp's import of FILE alone
//   convert_baseline export PREFIX OUT    our load of PREFIX, then
//                                         assimp's export to OUT (.ply:
//                                         binary PLY)
// Prints the counts it handled, so the work cannot be left out.
#include "api/xyzio_read.hpp"
#include "convert/mesh_scene.hpp"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <cstring>

static int import_alone(const char *path)
{
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(path, 0);
  if (!scene) {
    std::fprintf(stderr, "convert_baseline: %s\n", importer.GetErrorString());
    return 1;
  }
  unsigned vertices = 0, faces = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    vertices += scene->mMeshes[m]->mNumVertices;
    faces += scene->mMeshes[m]->mNumFaces;
  }
  std::printf("%u vertices, %u faces\n", vertices, faces);
  return 0;
}

static int load_and_export(const char *prefix, const char *out)
{
  xyzio::mesh mesh;
  auto points = xyzio::read_points(std::string(prefix) + ".xyz");
  auto faces = xyzio::read_index(xyzio::index_kind::faces, std::string(prefix) + ".xyzf");
  if (!points || !faces) {
    std::fprintf(stderr, "convert_baseline: cannot read %s\n", prefix);
    return 1;
  }
  mesh.points = std::move(points.value());
  mesh.faces = std::move(faces.value());
  Assimp::Exporter exporter;
  if (exporter.Export(xyzkit::mesh_to_scene(mesh).get(), "plyb", out) != aiReturn_SUCCESS) {
    std::fprintf(stderr, "convert_baseline: %s\n", exporter.GetErrorString());
    return 1;
  }
  std::printf("%d points, %d faces\n", mesh.points.count(), mesh.faces.count());
  return 0;
}

int main(int argc, char *argv[])
{
  if (argc == 3 && std::strcmp(argv[1], "import") == 0)
    return import_alone(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "export") == 0)
    return load_and_export(argv[2], argv[3]);
  std::fprintf(stderr, "usage: convert_baseline import FILE | export PREFIX OUT.ply\n");
  return 2;
}
