/*
 * Fills one viewer_profile for each viewer by position, so the values must follow the order of the
 * struct's fields; two texts swapped would still compile. The header's extern declarations give
 * these const objects external linkage.
 */
#include "viewer/viewer_profiles.hpp"

#include "sets/index_fatal.hpp"

const viewer_profile meshspin_profile = {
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

// The factor is the square root of 3: a cube's corner scales to about 0.577 on each axis, at
// distance 1.
const viewer_profile wirespin_profile = {
  "WIRESPIN",
  "  to display the points and lines defined by an XYZL file.",
  "  Please enter the \"prefix\" of the XYZ and XYZL files.",
  1.7320508075688772, // every point then lies within distance 1 of the origin
  ".xyzl",
  "  The number of lines LINE_NUM           = ",
  "  The number of line items LINE_DATA_NUM = ",
  "  Converting line data from 1-based to 0-based indexing.",
  "Line",
  xyzl_header_read,
  xyzl_data_read,
};
