#include "scene_load.hpp"

#include "data_set.hpp"
#include "viewer_profiles.hpp"

#include <sys/stat.h>

#include <utility>

bool has_face_file(const std::string &prefix)
{
  struct stat info;
  return stat((prefix + ".xyzf").c_str(), &info) == 0;
}

outcome load_scene(const std::string &prefix, scene_kind kind, scene &out)
{
  const viewer_profile &viewer = kind == scene_kind::faces ? meshspin_profile : wirespin_profile;
  xyzio::result<data_set> loaded = load_data_set(prefix, viewer);
  if (!loaded)
    return failure{ "cannot load " + prefix + ": " + loaded.failure().explanation };
  data_set &set = loaded.value();
  out.point_num = set.points.count();
  out.xyz = std::move(set.points.xyz);
  out.item_num = set.items.count();
  out.pointer = std::move(set.items.pointer);
  out.data = std::move(set.items.data);
  out.box = set.box;
  return std::nullopt;
}
