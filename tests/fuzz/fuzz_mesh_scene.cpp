// Our side of xyzkit convert on scenes built from the input: the joining
// of an assimp scene into our arrays (scene_to_mesh), the polygon checks
// and the triangulation, the scene the exporters take (mesh_to_scene),
// the text of our format, and the bytes between the import child and its
// parent (a first byte of 255: the input itself as those bytes).
//
// The oracle of the joining is the scene read plainly: each referenced
// mesh's vertices moved by the node's scale and translation (powers of
// two and small whole numbers, so the arithmetic is exact in double),
// -0 taken as 0; the points must be those positions, each once, and the
// faces and lines must name them.
#include "fuzz_support.hpp"

#include "api/xyzio_write.hpp"
#include "convert/mesh_check.hpp"
#include "convert/mesh_scene.hpp"
#include "convert/mesh_wire.hpp"

#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

using position = std::tuple<float, float, float>;

float coordinate(fuzz_input &in)
{
  static const float table[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 1e30f, -7.25f };
  std::uint8_t b = fuzz_take_byte(in);
  if (b < 240)
    return table[b % (sizeof table / sizeof table[0])];
  std::uint32_t bits = 0;
  for (int k = 0; k < 4; k++)
    bits = bits << 8 | fuzz_take_byte(in);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  // Finite, and so once scaled by up to 4.
  return std::isfinite(v) && std::fabs(v) < 1e37f ? v : 0.0f;
}

struct placement {
  std::vector<unsigned> meshes;
  float scale = 1, shift = 0;
};

struct built {
  std::unique_ptr<aiScene> scene;
  std::vector<placement> nodes;
};

built build_scene(fuzz_input &in)
{
  built out;
  out.scene = std::make_unique<aiScene>();
  aiScene &scene = *out.scene;
  scene.mNumMeshes = 1 + fuzz_take_byte(in) % 3;
  scene.mMeshes = new aiMesh *[scene.mNumMeshes];
  for (unsigned m = 0; m < scene.mNumMeshes; m++) {
    aiMesh *mesh = scene.mMeshes[m] = new aiMesh();
    mesh->mNumVertices = fuzz_take_byte(in) % 17;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; v++) {
      float x = coordinate(in), y = coordinate(in), z = coordinate(in);
      mesh->mVertices[v] = aiVector3D(x, y, z);
    }
    mesh->mNumFaces = fuzz_take_byte(in) % 9;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
      aiFace &face = mesh->mFaces[f];
      face.mNumIndices = fuzz_take_byte(in) % 6;
      face.mIndices = new unsigned[face.mNumIndices];
      for (unsigned k = 0; k < face.mNumIndices; k++)
        face.mIndices[k] = fuzz_take_byte(in) % (mesh->mNumVertices + 1);
    }
  }
  // The root and its children, each with meshes and a scale and shift.
  const unsigned child_num = fuzz_take_byte(in) % 3;
  scene.mRootNode = new aiNode();
  std::vector<aiNode *> nodes{ scene.mRootNode };
  if (child_num > 0) {
    scene.mRootNode->mNumChildren = child_num;
    scene.mRootNode->mChildren = new aiNode *[child_num];
    for (unsigned c = 0; c < child_num; c++) {
      nodes.push_back(scene.mRootNode->mChildren[c] = new aiNode());
      nodes.back()->mParent = scene.mRootNode;
    }
  }
  for (aiNode *node : nodes) {
    placement p;
    if (node != scene.mRootNode) {
      std::uint8_t b = fuzz_take_byte(in);
      p.scale = std::ldexp(1.0f, b % 5 - 2);
      p.shift = static_cast<float>(b / 5 % 7) - 3;
      node->mTransformation = aiMatrix4x4(aiVector3D(p.scale, p.scale, p.scale), aiQuaternion(),
                                          aiVector3D(p.shift, 0, 0));
    }
    node->mNumMeshes = fuzz_take_byte(in) % 3;
    node->mMeshes = new unsigned[node->mNumMeshes];
    for (unsigned k = 0; k < node->mNumMeshes; k++) {
      node->mMeshes[k] = fuzz_take_byte(in) % (scene.mNumMeshes + 1);
      p.meshes.push_back(node->mMeshes[k]);
    }
    out.nodes.push_back(p);
  }
  return out;
}

position moved(const aiVector3D &v, const placement &p)
{
  // -0 + 0 is +0: the same position as 0.
  auto at = [&](float c, float shift) {
    return static_cast<float>(static_cast<double>(c) * p.scale + shift) + 0.0f;
  };
  return { at(v.x, p.shift), at(v.y, 0), at(v.z, 0) };
}

position point_of(const xyzio::mesh &mesh, int i)
{
  const double *p = &mesh.points.xyz[3 * static_cast<std::size_t>(i)];
  return { static_cast<float>(p[0]) + 0.0f, static_cast<float>(p[1]) + 0.0f,
           static_cast<float>(p[2]) + 0.0f };
}

void check_references(const xyzio::index_list &list, int point_num, int least, const char *what)
{
  fuzz_check(list.pointer.front() == 0 && list.pointer.back() == (int)list.data.size(), what);
  for (int k = 0; k < list.count(); k++)
    fuzz_check(list.pointer[k + 1] - list.pointer[k] >= least, what);
  for (int r : list.data)
    fuzz_check(r >= 0 && r < point_num, what);
}

void check_joined(const built &b, const xyzkit::imported_mesh &set)
{
  const xyzio::mesh &mesh = set.mesh;
  std::set<position> expected;
  std::size_t corners = 0, lines = 0;
  for (const placement &p : b.nodes)
    for (unsigned m : p.meshes) {
      const aiMesh &source = *b.scene->mMeshes[m];
      for (unsigned v = 0; v < source.mNumVertices; v++)
        expected.insert(moved(source.mVertices[v], p));
      for (unsigned f = 0; f < source.mNumFaces; f++) {
        unsigned n = source.mFaces[f].mNumIndices;
        corners += n >= 3 ? n : 0;
        lines += n == 2;
      }
    }
  std::set<position> got;
  for (int i = 0; i < mesh.points.count(); i++)
    got.insert(point_of(mesh, i));
  fuzz_check(got.size() == static_cast<std::size_t>(mesh.points.count()),
             "a position is held by two points");
  fuzz_check(got == expected, "the points are not the scene's positions");
  fuzz_check(mesh.faces.data.size() == corners, "faces lost or gained corners");
  fuzz_check(static_cast<std::size_t>(set.counts.segments) == lines, "segments miscounted");
  check_references(mesh.faces, mesh.points.count(), 3, "a face is wrong");
  check_references(mesh.lines, mesh.points.count(), 2, "a line is wrong");
}

void check_triangulated(xyzio::mesh mesh)
{
  std::size_t triangles = 0;
  for (int k = 0; k < mesh.faces.count(); k++)
    triangles += static_cast<std::size_t>(mesh.faces.pointer[k + 1] - mesh.faces.pointer[k] - 2);
  xyzkit::triangulate(mesh);
  fuzz_check(static_cast<std::size_t>(mesh.faces.count()) == triangles,
             "triangulation made a wrong number of triangles");
  check_references(mesh.faces, mesh.points.count(), 3, "a triangle is wrong");
  for (int k = 0; k < mesh.faces.count(); k++)
    fuzz_check(mesh.faces.pointer[k + 1] - mesh.faces.pointer[k] == 3, "not a triangle");
  fuzz_check(xyzkit::survey_polygons(mesh).bad == 0, "a triangle counted as a bad polygon");
}

// The exporters' scene read back holds the same points, faces and lines.
void check_export_scene(const xyzio::mesh &mesh)
{
  std::unique_ptr<aiScene> scene = xyzkit::mesh_to_scene(mesh);
  xyzio::result<xyzkit::imported_mesh> again = xyzkit::scene_to_mesh(*scene);
  fuzz_check(static_cast<bool>(again), "the exporters' scene does not read back");
  const xyzio::mesh &m = again.value().mesh;
  std::set<position> before, after;
  for (int i = 0; i < mesh.points.count(); i++)
    before.insert(point_of(mesh, i));
  for (int i = 0; i < m.points.count(); i++)
    after.insert(point_of(m, i));
  fuzz_check(before == after, "the exporters' scene has other points");
  fuzz_check(m.faces.data.size() == mesh.faces.data.size(), "the exporters' scene lost faces");
  fuzz_check(m.lines.count() <= mesh.lines.count(), "the exporters' scene gained lines");
}

// What was handed over early: the points counted, the faces as they came.
struct early_seen {
  int points = -1;
  xyzio::index_list faces;
};

// What receive_mesh makes of bytes.
xyzio::result<xyzkit::imported_mesh> received(const std::string &bytes, early_seen &early)
{
  std::size_t at = 0;
  xyzkit::early_hooks hooks;
  hooks.points = [&](const xyzio::point_set &points) { early.points = points.count(); };
  hooks.faces = [&](const xyzio::index_list &batch) {
    const int base = static_cast<int>(early.faces.data.size());
    for (int k = 1; k <= batch.count(); k++)
      early.faces.pointer.push_back(base + batch.pointer[k]);
    early.faces.data.insert(early.faces.data.end(), batch.data.begin(), batch.data.end());
  };
  return xyzkit::receive_mesh(
      [&](void *b, std::size_t n) -> xyzio::status {
        if (bytes.size() - at < n)
          return xyzkit::refusal("", "end of data");
        std::memcpy(b, bytes.data() + at, n);
        at += n;
        return std::nullopt;
      },
      {}, hooks);
}

// The faces [begin, end) of a list, from 0.
xyzio::index_list faces_between(const xyzio::index_list &faces, int begin, int end)
{
  xyzio::index_list out;
  for (int k = begin; k < end; k++) {
    out.data.insert(out.data.end(), faces.data.begin() + faces.pointer[k],
                    faces.data.begin() + faces.pointer[k + 1]);
    out.pointer.push_back(static_cast<int>(out.data.size()));
  }
  return out;
}

void check_same_set(const xyzio::mesh &back, const xyzio::mesh &mesh)
{
  fuzz_check(back.points.xyz == mesh.points.xyz && back.faces.data == mesh.faces.data
                 && back.faces.pointer == mesh.faces.pointer && back.lines.data == mesh.lines.data
                 && back.lines.pointer == mesh.lines.pointer,
             "the set came back changed");
}

void check_wire(const xyzkit::imported_mesh &set)
{
  const xyzio::mesh &mesh = set.mesh;
  std::string bytes;
  const xyzkit::byte_sink sink = [&](const void *b, std::size_t n) {
    bytes.append(static_cast<const char *>(b), n);
    return true;
  };
  const std::vector<float> xyz(mesh.points.xyz.begin(), mesh.points.xyz.end());
  xyzkit::send_mesh(set, sink);
  early_seen early;
  xyzio::result<xyzkit::imported_mesh> back = received(bytes, early);
  fuzz_check(static_cast<bool>(back), "the set sent does not come back");
  check_same_set(back.value().mesh, mesh);
  fuzz_check(early.points == mesh.points.count(), "the points were not handed over early");
  fuzz_check(early.faces.pointer == mesh.faces.pointer && early.faces.data == mesh.faces.data,
             "the faces were not handed over early");

  // Faces sent in batches as they are made come back as one list.
  bytes.clear();
  const int n = mesh.faces.count(), half = n / 2;
  xyzkit::imported_mesh rest = set;
  rest.mesh.faces = faces_between(mesh.faces, half + (n - half) / 2, n);
  xyzkit::send_points(xyz, sink, n);
  if (half > 0)
    xyzkit::send_faces(faces_between(mesh.faces, 0, half), sink);
  if ((n - half) / 2 > 0)
    xyzkit::send_faces(faces_between(mesh.faces, half, half + (n - half) / 2), sink);
  xyzkit::send_rest(rest, sink);
  early = early_seen{};
  xyzio::result<xyzkit::imported_mesh> batched = received(bytes, early);
  fuzz_check(static_cast<bool>(batched), "the set sent in batches does not come back");
  check_same_set(batched.value().mesh, mesh);
  fuzz_check(early.faces.pointer == mesh.faces.pointer && early.faces.data == mesh.faces.data,
             "the batches were not handed over in their order");

  // A refusal after the points is the answer, and the faces before it
  // were handed over as they came.
  bytes.clear();
  xyzkit::send_points(xyz, sink);
  if (half > 0)
    xyzkit::send_faces(faces_between(mesh.faces, 0, half), sink);
  xyzkit::send_refusal("late", sink);
  early = early_seen{};
  xyzio::result<xyzkit::imported_mesh> late = received(bytes, early);
  fuzz_check(!late && late.failure().explanation == "late", "a refusal after the points was lost");
  fuzz_check(early.faces.count() == half, "the faces before a refusal were not handed over");
}

void check_our_text(const xyzio::mesh &mesh)
{
  xyzio::write_options options;
  options.floats = true;
  std::string text;
  fuzz_check(!xyzio::append_points(text, mesh.points, options, "fuzz.xyz"),
             "the points cannot be written");
  if (mesh.faces.count() > 0)
    fuzz_check(
        !xyzio::append_index(text, xyzio::index_kind::faces, mesh.faces, options, "fuzz.xyzf"),
        "the faces cannot be written");
}

// The parent's reading of what a child sent: any bytes, never a crash,
// and what it accepts fits its points.
void check_received(fuzz_input in)
{
  std::size_t at = 0;
  xyzio::result<xyzkit::imported_mesh> got = xyzkit::receive_mesh(
      [&](void *b, std::size_t n) -> xyzio::status {
        if (in.size - at < n)
          return xyzkit::refusal("", "end of data");
        std::memcpy(b, in.data + at, n);
        at += n;
        return std::nullopt;
      },
      xyzkit::count_limits{ 1 << 16, 1 << 16 });
  if (got) {
    const xyzio::mesh &m = got.value().mesh;
    check_references(m.faces, m.points.count(), 0, "a received face");
    check_references(m.lines, m.points.count(), 0, "a received line");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  fuzz_input in{ data, size };
  if (size > 0 && data[0] == 255) {
    fuzz_take_byte(in);
    check_received(in);
    return 0;
  }
  built b = build_scene(in);
  xyzio::result<xyzkit::imported_mesh> mesh = xyzkit::scene_to_mesh(*b.scene);
  // Refused: a node naming a mesh not there, a face without corners or a
  // corner naming a vertex not there in a mesh a node names, or no
  // vertices in those meshes.
  bool valid = true, referenced = false;
  for (const placement &p : b.nodes)
    for (unsigned m : p.meshes) {
      if (m >= b.scene->mNumMeshes) {
        valid = false;
        continue;
      }
      const aiMesh &source = *b.scene->mMeshes[m];
      referenced = referenced || source.mNumVertices > 0;
      for (unsigned f = 0; f < source.mNumFaces; f++) {
        valid = valid && source.mFaces[f].mNumIndices > 0;
        for (unsigned k = 0; k < source.mFaces[f].mNumIndices; k++)
          valid = valid && source.mFaces[f].mIndices[k] < source.mNumVertices;
      }
    }
  if (!valid || !referenced) {
    fuzz_check(!mesh, "a scene with a bad reference or no points was taken");
    return 0;
  }
  fuzz_check(static_cast<bool>(mesh), "a sound scene was refused");
  check_joined(b, mesh.value());
  check_triangulated(mesh.value().mesh);
  check_export_scene(mesh.value().mesh);
  check_wire(mesh.value());
  check_our_text(mesh.value().mesh);
  return 0;
}
