// The loading phases of a viewer and nothing else: opening report, points,
// face or line file, exactly as the viewer runs them, then the end of the
// process without a window, so no graphics library adds to the memory that
// the load itself takes.
//
// Usage: load_only faces|lines PREFIX

#include "sets/index_fatal.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <cstdio>
#include <cstring>
#include <string>

static const viewer_profile &load_faces = meshspin_profile;

static const viewer_profile &load_lines = wirespin_profile;

int main(int argc, char *argv[])
{
  if (argc < 3 || (std::strcmp(argv[1], "faces") != 0 && std::strcmp(argv[1], "lines") != 0)) {
    std::fprintf(stderr, "usage: %s faces|lines PREFIX\n", argv[0]);
    return 2;
  }
  const viewer_profile &viewer = std::strcmp(argv[1], "faces") == 0 ? load_faces : load_lines;
  int point_num = 0, item_num = 0, data_num = 0;
  double *xyz = nullptr;
  int *pointer = nullptr, *data = nullptr;

  viewer_banner(viewer);
  std::string prefix = viewer_prefix(viewer, argc - 1, argv + 1);
  viewer_load_points(viewer, prefix, point_num, xyz);
  viewer_load_index(viewer, prefix, point_num, item_num, data_num, pointer, data);

  delete[] data;
  delete[] pointer;
  delete[] xyz;
  return 0;
}
