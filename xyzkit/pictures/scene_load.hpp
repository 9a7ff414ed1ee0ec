// Reading the scene xyzkit draws: the points of PREFIX.xyz, centred and
// scaled as the viewer of the chosen picture does it, with the faces of
// PREFIX.xyzf or the lines of PREFIX.xyzl, and the points' colours when
// the points file holds them.
#ifndef XYZKIT_SCENE_LOAD_HPP
#define XYZKIT_SCENE_LOAD_HPP

#include "failure.hpp"
#include "point_colours.hpp"
#include "xyzio_rules.hpp"

#include <string>
#include <vector>

enum class scene_kind { faces, lines };

// The points (3 a point) and the faces or lines as item_num + 1 offsets
// into data, the 0-based point indices of each item.
struct scene {
  static constexpr int dim_num = 3;
  int point_num = 0;
  std::vector<double> xyz;
  int item_num = 0;
  std::vector<int> pointer{ 0 };
  std::vector<int> data;
  xyzio::point_colours colours; // one for each point, or none
  xyzio::bounds box{};          // per axis, of the points as read
};

// True when PREFIX.xyzf names an existing file.
bool has_face_file(const std::string &prefix);

// Reads the points and the index file of the kind as the viewer of that
// kind loads them; nothing is printed on standard output.
outcome load_scene(const std::string &prefix, scene_kind kind, scene &out,
                   xyzio::colour_columns columns = xyzio::colour_columns::as_said);

#endif
