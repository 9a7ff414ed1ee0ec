// Polygons the viewer's GL_POLYGON cannot draw, and splitting polygons
// into triangles.
#ifndef XYZKIT_MESH_CHECK_HPP
#define XYZKIT_MESH_CHECK_HPP

#include "api/xyzio_mesh.hpp"
#include "convert/mesh_data.hpp"

#include <string>

namespace xyzkit {

// How many faces of four or more corners are not convex or not planar
// (or have no area), and the first of them (from 0; -1: none).
struct polygon_survey {
  int bad = 0;
  int first = -1;
};

polygon_survey survey_polygons(const xyzio::mesh &mesh);

// Whether the face at corners[0..n) of the points is convex and planar.
bool is_convex_planar(const double *xyz, const int *corners, int n);

// Replaces every face of more than three corners by the triangles the
// library splits it into (polygon_split.hpp): a convex one by the fan from
// its first corner, any other simple one by cutting off ears as it is
// seen square on, so that the triangles cover the polygon and nothing
// outside it; one that crosses itself or is far from planar by the fan.
// Normals per corner follow their corners into the triangles.
// Returns the number of faces split; adds those split as fans because
// they cross themselves or are far from planar to *tangled when given.
int triangulate(xyzio::mesh &mesh, int *tangled = nullptr);

// Leaves out the points with a coordinate that is not finite and that no
// face or line uses (the missing points of a depth camera's cloud), their
// colours and normals per point with them, and renumbers the references;
// returns how many were
// left out.  A point a face or line uses stays, for the reader's refusal.
int drop_unused_not_finite(xyzio::mesh &mesh);

// Normals per corner made normals per point, for a format that holds one
// normal a point: a point whose corners all hold the same normal (bit for
// bit) takes it; one whose corners disagree is split into as many points
// at its place as it has distinct normals, the faces' corners moved to
// them, its colour copied.  A point no face uses takes the normal 0 0 0.
// Returns the number of points split.
int split_for_point_normals(xyzio::mesh &mesh);

// The line that tells of them: "xyzkit: left out N points of IN whose
// coordinates are not finite and that no face or line uses".
std::string left_out_note(const std::string &in, int count);

} // namespace xyzkit

#endif
