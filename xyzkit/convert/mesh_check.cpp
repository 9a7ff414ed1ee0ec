/*
 * Judges a mesh's polygons and rewrites its faces and points in place, ahead of writing it out.
 * Everything works on flat arrays: three doubles a point, and for face k the references from
 * pointer[k] up to pointer[k + 1]. The survey runs the convexity test on each larger face and
 * changes nothing. The three rewriting functions each keep one rule: when points or corners move,
 * the normals and colours tied to them move in step. Nothing is kept between calls, so each
 * depends only on the mesh it is given.
 */
#include "convert/mesh_check.hpp"

#include "geometry/polygon_split.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

// Newell's normal of the polygon (its length twice the area of a planar
// one), and its longest edge.
vec newell_normal(const double *xyz, const int *corners, int n, double &size)
{
  // Each edge adds its share, the last one wrapping back to corner 0. The unit square (0,0) (1,0)
  // (1,1) (0,1) gives z = 0 + 0 + (1 - 0) * (1 + 1) + 0 = 2, twice its area, and positive because
  // it runs counter-clockwise.
  vec normal{ 0, 0, 0 };
  size = 0;
  for (int i = 0; i < n; i++) {
    vec a = corner(xyz, corners, i), b = corner(xyz, corners, (i + 1) % n);
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
    size = std::max(size, std::sqrt(dot(b - a, b - a)));
  }
  return normal;
}

} // namespace

bool is_convex_planar(const double *xyz, const int *corners, int n)
{
  // Three corners always lie in one plane and cannot turn both ways, so a triangle passes even
  // with no area.
  if (n <= 3)
    return true;
  double size = 0;
  vec normal = newell_normal(xyz, corners, n, size);
  double length = std::sqrt(dot(normal, normal));
  // Written as negations so that a NaN length or size fails too, before the division below.
  if (!(length > 0) || !(size > 0))
    return false;
  vec unit{ normal.x / length, normal.y / length, normal.z / length };

  // Planar: every corner near the plane through the first.
  const double tolerance = 1e-5 * size;
  // The tolerance grows with the polygon: a longest edge of 2 allows a corner 0.00002 off the
  // plane.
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
    // s and d are the sine and cosine of the turn at b, both scaled by the two edge lengths, so
    // atan2 needs no normalising.
    double s = dot(cross(e1, e2), unit);
    double d = dot(e1, e2);
    // The bound scales with the edge lengths, so rounding at a corner on a straight edge (s near
    // 0) is not taken for a turn the wrong way.
    if (s < -1e-9 * std::sqrt(dot(e1, e1) * dot(e2, e2)))
      return false;
    turning += std::atan2(s, d);
  }
  // A square turns 4 * 90 = 360 degrees and passes. A five-pointed star drawn in one stroke also
  // turns one way at every corner, but 5 * 144 = 720 degrees, twice round, so only this sum
  // rejects it.
  return std::fabs(turning - 2 * pi) < 1e-6;
}

polygon_survey survey_polygons(const xyzio::mesh &mesh)
{
  polygon_survey survey;
  const xyzio::index_list &f = mesh.faces;
  for (int k = 0; k < f.count(); k++) {
    int n = f.pointer[k + 1] - f.pointer[k];
    if (n > 3 && !is_convex_planar(mesh.points.xyz.data(), &f.data[f.pointer[k]], n)) {
      // The count is still 0 only at the first bad face, so later ones leave first alone.
      if (survey.bad++ == 0)
        survey.first = k;
    }
  }
  return survey;
}

int triangulate(xyzio::mesh &mesh, int *tangled)
{
  const xyzio::index_list &f = mesh.faces;
  xyzio::index_list out;
  xyzio::polygon_splitter splitter;
  std::vector<int> triangles;
  // Normals whose size does not match the corners cannot be followed, and are left as they are.
  const bool corner_normals = mesh.normals.kind == xyzio::normal_kind::per_corner
                              && mesh.normals.xyz.size() == 3 * f.data.size();
  std::vector<double> normals;
  int split = 0;
  for (int k = 0; k < f.count(); k++) {
    const int *c = &f.data[f.pointer[k]];
    int n = f.pointer[k + 1] - f.pointer[k];
    split += n > 3;
    triangles.clear();
    xyzio::polygon_shape shape = splitter.split(mesh.points.xyz.data(), c, n, triangles);
    if (tangled != nullptr && shape == xyzio::polygon_shape::tangled)
      ++*tangled;
    // The splitter gives positions within the face, not point numbers. A face 7 8 9 10 split as 0
    // 1 2, 0 2 3 becomes 7 8 9, 7 9 10, and the same positions find the corner normals.
    for (int corner : triangles) {
      if (corner_normals)
        normals.insert(normals.end(), &mesh.normals.xyz[3 * (f.pointer[k] + corner)],
                       &mesh.normals.xyz[3 * (f.pointer[k] + corner)] + 3);
      out.data.push_back(c[corner]);
      if (out.data.size() % 3 == 0)
        out.pointer.push_back(static_cast<int>(out.data.size()));
    }
  }
  // f refers to mesh.faces, so the new list may replace it only after the loop has read every
  // face.
  mesh.faces = std::move(out);
  if (corner_normals)
    mesh.normals.xyz = std::move(normals);
  return split;
}

namespace {

bool is_finite_point(const double *p)
{
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

void mark_used(const xyzio::index_list &list, std::vector<bool> &used)
{
  // References out of range are skipped here and left unchanged by renumber. They stay out of
  // range, since the point count only shrinks.
  for (int reference : list.data)
    if (reference >= 0 && reference < static_cast<int>(used.size()))
      used[reference] = true;
}

void renumber(xyzio::index_list &list, const std::vector<int> &new_index)
{
  for (int &reference : list.data)
    if (reference >= 0 && reference < static_cast<int>(new_index.size()))
      reference = new_index[reference];
}

} // namespace

int drop_unused_not_finite(xyzio::mesh &mesh)
{
  const int n = mesh.points.count();
  std::vector<double> &xyz = mesh.points.xyz;
  int first = 0;
  while (first < n && is_finite_point(&xyz[3 * static_cast<std::size_t>(first)]))
    first++;
  // With every point finite, nothing is allocated or changed.
  if (first == n)
    return 0;
  std::vector<bool> used(n, false);
  mark_used(mesh.faces, used);
  mark_used(mesh.lines, used);
  std::vector<int> new_index(n);
  const int channels = mesh.colours.channels();
  std::vector<double> &colours = mesh.colours.values;
  const bool with_colours =
      !mesh.colours.empty() && colours.size() == static_cast<std::size_t>(n) * channels;
  std::vector<double> &normals = mesh.normals.xyz;
  const bool with_normals = mesh.normals.kind == xyzio::normal_kind::per_point
                            && normals.size() == 3 * static_cast<std::size_t>(n);
  int kept = 0;
  for (int k = 0; k < n; k++) {
    const double *p = &xyz[3 * static_cast<std::size_t>(k)];
    // Points before first are already known to be finite, so the test is skipped for them.
    if (k >= first && !is_finite_point(p) && !used[k]) {
      new_index[k] = -1;
      continue;
    }
    // kept never passes k, so the arrays close up in place without overwriting a point still to be
    // read. Dropping point 1 of four gives new_index 0 -1 1 2, and a face 0 2 3 becomes 0 1 2.
    // Normals per corner need no change, as no corner is removed.
    new_index[k] = kept;
    std::copy(p, p + 3, &xyz[3 * static_cast<std::size_t>(kept)]);
    if (with_colours)
      std::copy_n(&colours[static_cast<std::size_t>(k) * channels], channels,
                  &colours[static_cast<std::size_t>(kept) * channels]);
    if (with_normals)
      std::copy_n(&normals[3 * static_cast<std::size_t>(k)], 3,
                  &normals[3 * static_cast<std::size_t>(kept)]);
    kept++;
  }
  xyz.resize(3 * static_cast<std::size_t>(kept));
  if (with_colours)
    colours.resize(static_cast<std::size_t>(kept) * channels);
  if (with_normals)
    normals.resize(3 * static_cast<std::size_t>(kept));
  renumber(mesh.faces, new_index);
  renumber(mesh.lines, new_index);
  return n - kept;
}

int split_for_point_normals(xyzio::mesh &mesh)
{
  if (mesh.normals.kind != xyzio::normal_kind::per_corner)
    return 0;
  if (mesh.normals.xyz.size() != 3 * mesh.faces.data.size()) {
    // Not the corners' normals: none rather than wrong ones.
    mesh.normals = xyzio::point_normals{};
    return 0;
  }
  const std::size_t n = static_cast<std::size_t>(mesh.points.count());
  const std::vector<double> corner = std::move(mesh.normals.xyz);
  std::vector<double> normals(3 * n, 0.0);
  // The first corner of each point gives it its normal; a later corner
  // that disagrees takes the point made for its normal, or a new one.
  std::vector<int> first(n, -1);
  std::vector<std::vector<int>> extra(n); // points made for a point, by their normal
  const std::size_t channels = static_cast<std::size_t>(mesh.colours.channels());
  const bool with_colours = !mesh.colours.empty();
  int split = 0;
  // Compares the bytes of three doubles, so 0.0 and -0.0 count as different normals.
  auto same = [](const double *a, const double *b) { return std::memcmp(a, b, 24) == 0; };
  for (std::size_t c = 0; c < mesh.faces.data.size(); c++) {
    // Every reference must be a valid point number, as it indexes the arrays below unchecked.
    const std::size_t p = static_cast<std::size_t>(mesh.faces.data[c]);
    const double *normal = &corner[3 * c];
    if (first[p] < 0) {
      first[p] = static_cast<int>(c);
      std::copy_n(normal, 3, &normals[3 * p]);
      continue;
    }
    if (same(normal, &normals[3 * p]))
      continue;
    int made = -1;
    for (int q : extra[p])
      if (same(normal, &normals[3 * static_cast<std::size_t>(q)]))
        made = q;
    if (made < 0) {
      // The new point's number is the count before it is added. Coordinates, normal and colour are
      // appended together, so that number fits all three arrays.
      made = mesh.points.count();
      for (std::size_t j = 0; j < 3; j++)
        mesh.points.xyz.push_back(mesh.points.xyz[3 * p + j]);
      normals.insert(normals.end(), normal, normal + 3);
      for (std::size_t j = 0; with_colours && j < channels; j++)
        mesh.colours.values.push_back(mesh.colours.values[channels * p + j]);
      // Counted before the push, so a point is counted once however many copies it gets: a cube of
      // 8 points with three face normals at each ends with 24 points and returns 8.
      split += extra[p].empty();
      extra[p].push_back(made);
    }
    mesh.faces.data[c] = made;
  }
  mesh.normals.kind = xyzio::normal_kind::per_point;
  mesh.normals.xyz = std::move(normals);
  return split;
}

std::string left_out_note(const std::string &in, int count)
{
  return "xyzkit: left out " + std::to_string(count) + (count == 1 ? " point" : " points") + " of "
         + in + " whose coordinates are not finite and that no face or line uses";
}

} // namespace xyzkit
