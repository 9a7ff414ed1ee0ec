// What each of the two viewers prints, reads and scales differently
// while it loads: the faces viewer (PREFIX.xyzf) and the lines viewer
// (PREFIX.xyzl).
#ifndef XYZIO_VIEWER_VIEWER_PROFILES_HPP
#define XYZIO_VIEWER_VIEWER_PROFILES_HPP

#include "viewer/viewer_load.hpp"

extern const viewer_profile meshspin_profile;
extern const viewer_profile wirespin_profile;

#endif
