// Between an assimp scene and the neutral set.
//
// scene_to_mesh takes every mesh instance the node tree reaches, with the
// node transforms applied, joins points at the same position (-0 and 0
// alike) across all of them, keeps polygons as polygons, one-point
// primitives as points and two-point primitives as polylines, joining
// consecutive segments of a mesh that share an end.  Normals, colours and
// texture coordinates are dropped and counted.
//
// mesh_to_scene builds the scene the exporters take: one mesh holding the
// faces, then each polyline as its segments, or one-point primitives when
// there are neither.
#ifndef XYZKIT_MESH_SCENE_HPP
#define XYZKIT_MESH_SCENE_HPP

#include "api/xyzio_error.hpp"
#include "convert/mesh_data.hpp"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct aiScene;

namespace xyzkit {

// The largest number of points, and of references, a set may hold.
struct count_limits {
  std::int64_t points = INT_MAX;
  std::int64_t references = INT_MAX;
};

// What is handed on while the set is made, for a caller that sends it
// elsewhere as it comes.
struct scene_hooks {
  // Given the joined points, x, y, z one after the other, once they are
  // all known and before any face is made (not when the set is refused
  // before that), with the faces the scene's meshes hold (a guess at the
  // room the faces need); what it leaves in xyz becomes the set's points.
  std::function<void(std::vector<float> &xyz, std::int64_t faces_likely)> points;
  // Given the faces made so far, from 0, whenever they are some thousands,
  // once the points were given (not when the set is refused before that);
  // the faces handed over are not in the set returned.
  std::function<void(const xyzio::index_list &faces)> faces;
};

// Errors are refusals (base/refusal.hpp) naming no file.
xyzio::result<imported_mesh> scene_to_mesh(const aiScene &scene, const count_limits &limits = {},
                                           const scene_hooks &hooks = {});

std::unique_ptr<aiScene> mesh_to_scene(const xyzio::mesh &mesh);

} // namespace xyzkit

#endif
