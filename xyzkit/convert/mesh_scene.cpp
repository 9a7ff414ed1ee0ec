/*
 * Turns an assimp scene into one set of joined points, polygons and polylines, and turns such a
 * set back into a scene. Reading takes two passes: the node tree is walked first, placing each
 * mesh by its transform and joining its vertices into points shared by the whole scene, and then
 * the faces are renumbered from mesh vertices to those points. That order lets a caller's hooks
 * receive the complete points first and the polygons in batches after them. Limits on vertices and
 * references are checked before the lists grow. The way back builds a single mesh under a single
 * node.
 */
#include "convert/mesh_scene.hpp"

#include "formats/detail/point_join.hpp"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace xyzkit {
namespace {

// The upper three rows of an affine matrix, for column vectors: the last column is the
// translation, and the bottom row is taken as 0 0 0 1. The identity flag must be cleared whenever
// m is changed, as apply does not look at m while it is set.
struct transform {
  double m[3][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } };
  bool identity = true;
};

// The product parent * local, so a vertex goes through the node's own matrix first. With a parent
// that moves x by 5 and a local scale of 2, row 0 becomes 2 0 0 5, and x = 1 lands at 7. An
// identity local returns the parent as it is, which keeps its identity flag through chains of
// plain nodes.
transform combine(const transform &parent, const aiMatrix4x4 &local)
{
  const float l[4][4] = { { local.a1, local.a2, local.a3, local.a4 },
                          { local.b1, local.b2, local.b3, local.b4 },
                          { local.c1, local.c2, local.c3, local.c4 },
                          { local.d1, local.d2, local.d3, local.d4 } };
  if (local.IsIdentity())
    return parent;
  transform t;
  t.identity = false;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      double sum = parent.m[r][3] * l[3][c];
      for (int k = 0; k < 3; k++)
        sum += parent.m[r][k] * l[k][c];
      t.m[r][c] = sum;
    }
  return t;
}

void apply(const transform &t, const aiVector3D &v, float out[3])
{
  // Copied, not multiplied: a product with the identity would turn an infinite y into NaN in x (0
  // * infinity) and lose the sign of a negative zero.
  if (t.identity) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return;
  }
  for (int r = 0; r < 3; r++)
    out[r] = static_cast<float>(t.m[r][0] * v.x + t.m[r][1] * v.y + t.m[r][2] * v.z + t.m[r][3]);
}

std::string count_text(std::int64_t n)
{
  return std::to_string(n);
}

// Serves one scene and one call of run, which moves the points and the result out of it. The scene
// is held by reference and must outlive the reader.
class scene_reader {
  // A mesh under a node, and the joined point of each of its vertices.
  struct instance {
    // Index in the scene's mMeshes, checked by add_mesh before the instance is stored, so later
    // passes use it unchecked.
    unsigned mesh;
    std::vector<int> local;
  };

public:
  scene_reader(const aiScene &scene, const count_limits &limits)
      : scene_(scene), limits_(limits), joiner_(expected_vertices(scene))
  {
  }

  // Every instance's vertices joined first, then their faces: the points
  // are whole before any face is made.  The first failure in the order of
  // the instances is the one returned.
  xyzio::result<imported_mesh> run(const scene_hooks &hooks)
  {
    // A failure here is held back while the faces of the instances already stored are made: a bad
    // face in the first mesh is then reported ahead of a missing position array in the second.
    const xyzio::status joining = walk();
    std::vector<float> xyz = joiner_.take_points();
    // Noted before the hook runs, since the hook may move the points out and leave xyz empty.
    const bool no_points = xyz.empty();
    // Faces only ever follow the points.
    if (!joining && !no_points) {
      if (hooks.points)
        hooks.points(xyz, faces_likely());
      // Set only once the points have gone. Until then polygons pile up in mesh_, and with it the
      // last incomplete batch still stays there for the result: of 150000 polygons, two batches of
      // 65536 go and 18928 remain.
      faces_ready_ = hooks.faces;
    }
    for (const instance &in : instances_)
      if (xyzio::status s = add_faces(in))
        return *s;
    if (joining)
      return *joining;
    if (no_points)
      return refusal("", "the scene holds no points");
    mesh_.mesh.points.xyz.assign(xyz.begin(), xyz.end());
    mesh_.mesh.floats = true;
    return std::move(mesh_);
  }

private:
  // An upper estimate of the polygons: one-corner and two-corner faces are counted too, and a mesh
  // under two nodes counts twice.
  std::int64_t faces_likely() const
  {
    std::int64_t n = 0;
    for (const instance &in : instances_)
      n += scene_.mMeshes[in.mesh]->mNumFaces;
    return n;
  }

  // Each mesh counts once, however many nodes use it, and the sum is cut at 67108864, so the
  // vertices really joined can be more. Static because it runs while the members are still being
  // constructed.
  static std::size_t expected_vertices(const aiScene &scene)
  {
    std::size_t n = 0;
    for (unsigned m = 0; scene.mMeshes && m < scene.mNumMeshes; m++)
      if (scene.mMeshes[m])
        n += scene.mMeshes[m]->mNumVertices;
    return n < (1u << 26) ? n : (1u << 26);
  }

  // Depth first with a stack of its own, so a deep tree does not use up the call stack. Each entry
  // pairs a node with the combined transform of its ancestors, without the node's own matrix.
  xyzio::status walk()
  {
    if (!scene_.mRootNode) {
      // A scene without nodes: its meshes as they are.
      for (unsigned m = 0; m < scene_.mNumMeshes; m++)
        if (xyzio::status s = add_mesh(m, transform{}))
          return s;
      return std::nullopt;
    }
    std::vector<std::pair<const aiNode *, transform>> stack{ { scene_.mRootNode, transform{} } };
    std::int64_t visited = 0;
    while (!stack.empty()) {
      // Taken by copy: pop_back destroys the entry, and a reference to it would dangle.
      auto [node, parent] = stack.back();
      stack.pop_back();
      // This bound also ends a walk over nodes that link back to an ancestor.
      if (++visited > (1 << 24))
        return refusal("", "the node tree has more than 16777216 nodes");
      transform t = combine(parent, node->mTransformation);
      for (unsigned i = 0; node->mMeshes && i < node->mNumMeshes; i++)
        if (xyzio::status s = add_mesh(node->mMeshes[i], t))
          return s;
      // Children pushed last first, so they are taken in their order.
      for (unsigned i = node->mNumChildren; node->mChildren && i-- > 0;)
        if (node->mChildren[i])
          stack.emplace_back(node->mChildren[i], t);
    }
    return std::nullopt;
  }

  // Checks and stores one use of a mesh, then joins its vertices. The counts are per use, so a
  // mesh under two nodes adds to them twice.
  xyzio::status add_mesh(unsigned index, const transform &t)
  {
    if (!scene_.mMeshes || index >= scene_.mNumMeshes || !scene_.mMeshes[index])
      return refusal("", "a node names mesh " + count_text(index) + " of "
                             + count_text(scene_.mNumMeshes));
    const aiMesh &mesh = *scene_.mMeshes[index];
    import_counts &c = mesh_.counts;
    c.meshes++;
    c.with_normals += mesh.mNormals != nullptr;
    c.with_colours += mesh.mColors[0] != nullptr;
    c.with_texcoords += mesh.mTextureCoords[0] != nullptr;
    if (mesh.mNumVertices > 0 && !mesh.mVertices)
      return refusal("", "mesh " + count_text(index) + " has no vertex positions");

    c.vertices += mesh.mNumVertices;
    // Compared before joining, with the vertices as the scene gives them: a cube stored as 24
    // vertices counts 24, though it has 8 distinct corners.
    if (c.vertices > limits_.points)
      return too_many("points", limits_.points);
    instances_.push_back({ index, {} });
    join_vertices(mesh, t, instances_.back().local);
    return std::nullopt;
  }

  xyzio::status add_faces(const instance &in)
  {
    const aiMesh &mesh = *scene_.mMeshes[in.mesh];
    // Stays valid because instances_ no longer grows once the walk is over.
    local_ = in.local.data();
    // Points are shared between instances, so without this a segment could continue the polyline
    // of the previous mesh.
    open_line_ = false;
    reserve_faces(mesh);
    for (unsigned f = 0; mesh.mFaces && f < mesh.mNumFaces; f++)
      if (xyzio::status s = add_face(in.mesh, mesh, f))
        return s;
    return std::nullopt;
  }

  void join_vertices(const aiMesh &mesh, const transform &t, std::vector<int> &local)
  {
    // The slots must exist first, as the join writes through the bare pointer. One joiner serves
    // all instances, so vertices of different meshes can share a point.
    local.resize(mesh.mNumVertices);
    xyzio::join_positions(
        joiner_, mesh.mNumVertices,
        [&](std::size_t v, float p[3]) { apply(t, mesh.mVertices[v], p); }, local.data());
  }

  // Room for the polygons of the mesh, as far as the limit allows.
  void reserve_faces(const aiMesh &mesh)
  {
    std::int64_t faces = 0, references = 0;
    for (unsigned f = 0; mesh.mFaces && f < mesh.mNumFaces; f++)
      if (mesh.mFaces[f].mNumIndices >= 3) {
        faces++;
        references += mesh.mFaces[f].mNumIndices;
      }
    std::int64_t room = limits_.references - references_;
    // The list is emptied every 65536 polygons, so room for 262144 entries, a full batch of quads,
    // is enough to start with.
    if (faces_ready_)
      room = std::min<std::int64_t>(room, 4 * section_faces);
    grow(mesh_.mesh.faces.pointer, std::min(faces, room));
    grow(mesh_.mesh.faces.data, std::min(references, room));
  }

  // Room for more items, at least doubling, so that many small meshes
  // cost no more than one large one.
  static void grow(std::vector<int> &v, std::int64_t more)
  {
    // With 100 items, a capacity of 128 and 50 more to come, 150 do not fit and 256 are reserved.
    std::size_t need = v.size() + static_cast<std::size_t>(more);
    if (need > v.capacity())
      v.reserve(std::max(need, 2 * v.capacity()));
  }

  // "face 7", or "face 7 of mesh 2" in a scene of several meshes.
  std::string face_name(unsigned mesh_index, unsigned f) const
  {
    std::string name = "face " + count_text(f);
    if (scene_.mNumMeshes > 1)
      name += " of mesh " + count_text(mesh_index);
    return name;
  }

  // Sorts a face by its corners: one is only counted, its point being in the set already; two make
  // a segment; three or more make a polygon. The indices are all checked before the first one is
  // looked up in local_.
  xyzio::status add_face(unsigned mesh_index, const aiMesh &mesh, unsigned f)
  {
    const aiFace &face = mesh.mFaces[f];
    // assimp leaves the faces a cut file promised but did not hold with
    // no corners; no whole file gives one.
    if (face.mNumIndices == 0)
      return refusal("", face_name(mesh_index, f) + " has no corners: the file is cut or corrupt");
    if (!face.mIndices)
      return refusal("", "face " + count_text(f) + " of mesh " + count_text(mesh_index)
                             + " has no indices");
    for (unsigned k = 0; k < face.mNumIndices; k++)
      if (face.mIndices[k] >= mesh.mNumVertices)
        return refusal("", "face " + count_text(f) + " of mesh " + count_text(mesh_index)
                               + " refers to vertex " + count_text(face.mIndices[k]) + " of "
                               + count_text(mesh.mNumVertices));
    if (face.mNumIndices == 1) {
      mesh_.counts.point_primitives++;
      return std::nullopt;
    }
    if (face.mNumIndices == 2)
      return add_segment(local_[face.mIndices[0]], local_[face.mIndices[1]]);
    // A polygon ends the current polyline; a one-corner face does not.
    open_line_ = false;
    if (xyzio::status s = count_references(face.mNumIndices))
      return s;
    for (unsigned k = 0; k < face.mNumIndices; k++)
      mesh_.mesh.faces.data.push_back(local_[face.mIndices[k]]);
    // Each entry is the end of one polygon and the start of the next: a triangle and then a quad
    // give 0, 3, 7.
    mesh_.mesh.faces.pointer.push_back(static_cast<int>(mesh_.mesh.faces.data.size()));
    if (faces_ready_ && mesh_.mesh.faces.count() >= section_faces)
      hand_over_faces();
    return std::nullopt;
  }

  // The faces made so far go; their room stays for the next ones.
  void hand_over_faces()
  {
    faces_ready_(mesh_.mesh.faces);
    // The leading 0 has to stay, as it is the start of the next batch's first polygon. The hook is
    // given the list itself, so it must be done with it when it returns.
    mesh_.mesh.faces.pointer.resize(1);
    mesh_.mesh.faces.data.clear();
  }

  // A segment that starts where the polyline before it ends continues it.
  xyzio::status add_segment(int a, int b)
  {
    mesh_.counts.segments++;
    xyzio::index_list &lines = mesh_.mesh.lines;
    // Joined points are compared, so segments that meet through different vertices at one position
    // still connect. Segments 0-1, 1-2 and 5-6 give data 0 1 2 5 6 and pointer 0 3 5. An open line
    // implies that data is not empty.
    if (open_line_ && lines.data.back() == a) {
      if (xyzio::status s = count_references(1))
        return s;
      lines.data.push_back(b);
      lines.pointer.back() = static_cast<int>(lines.data.size());
      return std::nullopt;
    }
    if (xyzio::status s = count_references(2))
      return s;
    lines.data.push_back(a);
    lines.data.push_back(b);
    lines.pointer.push_back(static_cast<int>(lines.data.size()));
    open_line_ = true;
    return std::nullopt;
  }

  // Called before the entries are added. The total covers polygons and polylines of the whole
  // scene and is not reset when a batch is handed over.
  xyzio::status count_references(std::int64_t more)
  {
    references_ += more;
    if (references_ > limits_.references)
      return too_many("references", limits_.references);
    return std::nullopt;
  }

  static xyzio::error too_many(const std::string &what, std::int64_t limit)
  {
    return refusal("", "more " + what + " than " + count_text(limit));
  }

  const aiScene &scene_;
  count_limits limits_;
  xyzio::point_joiner joiner_;
  imported_mesh mesh_;
  std::vector<instance> instances_;
  // Faces handed over as they are made, this many at a time.
  static constexpr int section_faces = 1 << 16;
  std::function<void(const xyzio::index_list &)> faces_ready_;
  const int *local_ = nullptr; // the instance whose faces are being made
  // Whether the next segment of this instance may extend the last polyline.
  bool open_line_ = false;
  std::int64_t references_ = 0;
};

// For a face that holds no indices yet: the old pointer is overwritten, not freed. The array must
// come from new[], as the face's destructor deletes it.
void set_face(aiFace &face, std::initializer_list<int> corners)
{
  face.mNumIndices = static_cast<unsigned>(corners.size());
  face.mIndices = new unsigned[corners.size()];
  unsigned k = 0;
  for (int c : corners)
    face.mIndices[k++] = static_cast<unsigned>(c);
}

} // namespace

// A refusal can come after the hooks have run: a bad face met after the first 65536 polygons is
// found when the points and that batch are already gone.
xyzio::result<imported_mesh> scene_to_mesh(const aiScene &scene, const count_limits &limits,
                                           const scene_hooks &hooks)
{
  return scene_reader(scene, limits).run(hooks);
}

// The arrays are made with new because the scene's destructor frees them. Indices in the set are
// copied unchecked, so they must be valid for its points.
std::unique_ptr<aiScene> mesh_to_scene(const xyzio::mesh &mesh)
{
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode();
  scene->mMaterials = new aiMaterial *[1] { new aiMaterial() };
  scene->mNumMaterials = 1;
  scene->mMeshes = new aiMesh *[1] { new aiMesh() };
  scene->mNumMeshes = 1;
  scene->mRootNode->mMeshes = new unsigned[1]{ 0 };
  scene->mRootNode->mNumMeshes = 1;

  aiMesh &out = *scene->mMeshes[0];
  const std::size_t point_num = mesh.points.xyz.size() / 3;
  out.mNumVertices = static_cast<unsigned>(point_num);
  out.mVertices = new aiVector3D[point_num];
  for (std::size_t i = 0; i < point_num; i++)
    out.mVertices[i] = aiVector3D(static_cast<float>(mesh.points.xyz[3 * i]),
                                  static_cast<float>(mesh.points.xyz[3 * i + 1]),
                                  static_cast<float>(mesh.points.xyz[3 * i + 2]));

  std::size_t face_num = static_cast<std::size_t>(mesh.faces.count());
  // A polyline of n points becomes n - 1 two-corner faces: pointer 0 3 5 gives 2 + 1 = 3. Each
  // line must hold at least one point, or it would lower the sum.
  for (int l = 0; l < mesh.lines.count(); l++)
    face_num += static_cast<std::size_t>(mesh.lines.pointer[l + 1] - mesh.lines.pointer[l] - 1);
  // With neither polygons nor segments, each point gets a face of its own, so that the mesh still
  // has primitives.
  const bool points_only = face_num == 0;
  if (points_only)
    face_num = point_num;
  // The loops below fill this array through f with no bounds check, so the count above must match
  // what they write.
  out.mFaces = new aiFace[face_num];
  out.mNumFaces = static_cast<unsigned>(face_num);

  std::size_t f = 0;
  unsigned types = 0;
  for (int k = 0; k < mesh.faces.count(); k++) {
    const int begin = mesh.faces.pointer[k], end = mesh.faces.pointer[k + 1];
    aiFace &face = out.mFaces[f++];
    face.mNumIndices = static_cast<unsigned>(end - begin);
    face.mIndices = new unsigned[face.mNumIndices];
    for (int i = begin; i < end; i++)
      face.mIndices[i - begin] = static_cast<unsigned>(mesh.faces.data[i]);
    types |= face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
  }
  for (int l = 0; l < mesh.lines.count(); l++) {
    for (int i = mesh.lines.pointer[l]; i + 1 < mesh.lines.pointer[l + 1]; i++)
      set_face(out.mFaces[f++], { mesh.lines.data[i], mesh.lines.data[i + 1] });
    types |= aiPrimitiveType_LINE;
  }
  if (points_only) {
    for (std::size_t i = 0; i < point_num; i++)
      set_face(out.mFaces[f++], { static_cast<int>(i) });
    types = aiPrimitiveType_POINT;
  }
  out.mPrimitiveTypes = types;
  return scene;
}

} // namespace xyzkit
