/*
 * Tests whether polygons are flat and convex, and cuts them into triangles. survey_polygons runs
 * is_convex_planar on the faces of more than three corners, counts those that fail and keeps the
 * index of the first. triangulate replaces the faces by fans from each one's first corner, a cut
 * sure to stay inside a polygon that passes the test.
 */
#include "mesh_check.hpp"

#include <algorithm>
#include <cmath>

namespace xyzkit {
namespace {

struct vec {
  double x, y, z;
};

vec operator-(vec a, vec b)
{
  return { a.x - b.x, a.y - b.y, a.z - b.z };
}
double dot(vec a, vec b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
vec cross(vec a, vec b)
{
  return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

vec corner(const double *xyz, const int *corners, int i)
{
  const double *p = xyz + 3 * static_cast<long>(corners[i]);
  return { p[0], p[1], p[2] };
}

constexpr double pi = 3.14159265358979323846;

} // namespace

bool is_convex_planar(const double *xyz, const int *corners, int n)
{
  if (n <= 3)
    return true;
  // Newell's normal and the size of the polygon.
  vec normal{ 0, 0, 0 };
  double size = 0;
  for (int i = 0; i < n; i++) {
    vec a = corner(xyz, corners, i), b = corner(xyz, corners, (i + 1) % n);
    // The sum over all edges points along the normal and is twice the area long (2 for a unit
    // square), so corners in a straight line do no harm.
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
    size = std::max(size, std::sqrt(dot(b - a, b - a)));
  }
  double length = std::sqrt(dot(normal, normal));
  // Written as negations so that not-a-number fails too; no area means no normal to test against.
  if (!(length > 0) || !(size > 0))
    return false;
  vec unit{ normal.x / length, normal.y / length, normal.z / length };

  // Planar: every corner near the plane through the first.
  const double tolerance = 1e-5 * size;
  vec first = corner(xyz, corners, 0);
  for (int i = 1; i < n; i++)
    if (std::fabs(dot(corner(xyz, corners, i) - first, unit)) > tolerance)
      return false;

  // Convex: every turn the same way about the normal, and once round.
  double turning = 0;
  for (int i = 0; i < n; i++) {
    vec a = corner(xyz, corners, i), b = corner(xyz, corners, (i + 1) % n),
        c = corner(xyz, corners, (i + 2) % n);
    vec e1 = b - a, e2 = c - b;
    double s = dot(cross(e1, e2), unit);
    double d = dot(e1, e2);
    if (s < -1e-9 * std::sqrt(dot(e1, e1) * dot(e2, e2)))
      return false;
    // The signed angle from one edge to the next. A square sums to 2 pi; a five-pointed star also
    // turns one way throughout but sums to 4 pi, and fails.
    turning += std::atan2(s, d);
  }
  return std::fabs(turning - 2 * pi) < 1e-6;
}

polygon_survey survey_polygons(const mesh_data &mesh)
{
  polygon_survey survey;
  const xyzio::index_list &f = mesh.faces;
  for (int k = 0; k < f.count(); k++) {
    int n = f.pointer[k + 1] - f.pointer[k];
    if (n > 3 && !is_convex_planar(mesh.points.xyz.data(), &f.data[f.pointer[k]], n)) {
      if (survey.bad++ == 0)
        survey.first = k;
    }
  }
  return survey;
}

int triangulate(mesh_data &mesh)
{
  const xyzio::index_list &f = mesh.faces;
  xyzio::index_list out;
  int split = 0;
  for (int k = 0; k < f.count(); k++) {
    const int *c = &f.data[f.pointer[k]];
    int n = f.pointer[k + 1] - f.pointer[k];
    split += n > 3;
    // A face of n corners gives n - 2 triangles: 5 6 7 8 becomes 5 6 7 and 5 7 8.
    for (int i = 1; i + 1 < n; i++) {
      out.data.insert(out.data.end(), { c[0], c[i], c[i + 1] });
      out.pointer.push_back(static_cast<int>(out.data.size()));
    }
  }
  // f refers to mesh.faces, so the result is built aside and moved in after the last read.
  mesh.faces = std::move(out);
  return split;
}

} // namespace xyzkit
