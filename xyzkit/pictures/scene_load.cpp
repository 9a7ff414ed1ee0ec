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

// The colours of a points file that can be read again (a pipe is read
// once, for its points).
static outcome load_colours(const std::string &file, xyzio::colour_columns columns,
                            xyzio::point_colours &out)
{
  if (!is_regular_file(file))
    return std::nullopt;
  xyzio::result<xyzio::point_colours> read =
      xyzio::read_point_colours(xyzio::file_source(file), columns);
  if (!read) {
    const xyzio::error &e = read.failure();
    return failure{ "cannot load " + file + " line " + std::to_string(e.line) + ": "
                    + e.explanation };
  }
  out = std::move(read.value());
  return std::nullopt;
}

outcome load_scene(const std::string &prefix, scene_kind kind, scene &out,
                   xyzio::colour_columns columns)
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
  return load_colours(prefix + ".xyz", columns, out.colours);
}
