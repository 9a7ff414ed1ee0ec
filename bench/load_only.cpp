// The loading phases of a viewer and nothing else: opening report, points,
// face or line file, exactly as the viewer runs them, then the end of the
// process without a window, so no graphics library adds to the memory that
// the load itself takes.
//
// Usage: load_only faces|lines PREFIX

#include "index_io.hpp"
#include "viewer_load.hpp"

#include <cstdio>
#include <cstring>
#include <string>

static const viewer_profile load_faces = {
  "MESHSPIN",
  "  to display the points and faces defined by an XYZF file.",
  "  Please enter the \"prefix\" of the XYZ and XYZF files.",
  1.0,
  ".xyzf",
  "  The number of faces FACE_NUM           = ",
  "  The number of face items FACE_DATA_NUM = ",
  "  Converting face data from 1-based to 0-based indexing.",
  "Face",
  xyzf_header_read,
  xyzf_data_read,
};

static const viewer_profile load_lines = {
  "WIRESPIN",
  "  to display the points and lines defined by an XYZL file.",
  "  Please enter the \"prefix\" of the XYZ and XYZL files.",
  1.7320508075688772,
  ".xyzl",
  "  The number of lines LINE_NUM           = ",
  "  The number of line items LINE_DATA_NUM = ",
  "  Converting line data from 1-based to 0-based indexing.",
  "Line",
  xyzl_header_read,
  xyzl_data_read,
};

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
