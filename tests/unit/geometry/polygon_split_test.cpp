// The polygon split: triangles that cover the polygon and nothing outside
// it, checked against the polygon itself (even-odd point-in-polygon of a
// grid of sample points, away from the edges), for concave polygons,
// collinear corners, a ring joined to its hole, any plane and any scale.
#include "geometry/polygon_split.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using xyzio::polygon_shape;
using xyzio::polygon_splitter;

struct point2 {
  double x, y;
};

// Even-odd rule: the polygon's own definition of inside.
bool in_polygon(const std::vector<point2> &poly, point2 p)
{
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    point2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      in = !in;
  }
  return in;
}

double side(point2 a, point2 b, point2 p)
{
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

int triangles_holding(const std::vector<point2> &poly, const std::vector<int> &t, point2 p)
{
  int count = 0;
  for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
    point2 a = poly[t[k]], b = poly[t[k + 1]], c = poly[t[k + 2]];
    double s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
    if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0))
      count++;
  }
  return count;
}

double distance_to_segment(point2 p, point2 a, point2 b)
{
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double distance_to_edges(const std::vector<point2> &poly, point2 p)
{
  double d = INFINITY;
  for (std::size_t i = 0; i < poly.size(); i++)
    d = std::fmin(d, distance_to_segment(p, poly[i], poly[(i + 1) % poly.size()]));
  return d;
}

// Each sample point well inside the polygon lies in exactly one triangle,
// each one well outside in none; every triangle turns the polygon's way.
void expect_covers(const std::vector<point2> &poly, const std::vector<int> &t, double margin)
{
  ASSERT_EQ(t.size(), 3 * (poly.size() - 2));
  double low_x = INFINITY, low_y = INFINITY, high_x = -INFINITY, high_y = -INFINITY;
  for (point2 p : poly) {
    low_x = std::fmin(low_x, p.x), high_x = std::fmax(high_x, p.x);
    low_y = std::fmin(low_y, p.y), high_y = std::fmax(high_y, p.y);
  }
  const int steps = 97;
  int failures = 0;
  for (int i = 0; i <= steps; i++)
    for (int j = 0; j <= steps; j++) {
      point2 p{ low_x + (high_x - low_x) * (i + 0.37) / (steps + 1),
                low_y + (high_y - low_y) * (j + 0.61) / (steps + 1) };
      if (distance_to_edges(poly, p) < margin)
        continue;
      int want = in_polygon(poly, p) ? 1 : 0;
      if (triangles_holding(poly, t, p) != want && failures++ < 5)
        ADD_FAILURE() << "sample (" << p.x << ", " << p.y << ") in " << want
                      << " triangles expected, in " << triangles_holding(poly, t, p);
    }
}

// The polygon's corners as points of a set: corner i is point i, at
// (x, y, 0) scaled by scale.
std::vector<double> as_points(const std::vector<point2> &poly, double scale = 1.0)
{
  std::vector<double> xyz;
  for (point2 p : poly)
    xyz.insert(xyz.end(), { p.x * scale, p.y * scale, 0.0 });
  return xyz;
}

std::vector<int> in_order(std::size_t n)
{
  std::vector<int> corners(n);
  for (std::size_t i = 0; i < n; i++)
    corners[i] = static_cast<int>(i);
  return corners;
}

polygon_shape split(const std::vector<double> &xyz, const std::vector<int> &corners,
                    std::vector<int> &triangles)
{
  polygon_splitter s;
  return s.split(xyz.data(), corners.data(), static_cast<int>(corners.size()), triangles);
}

std::vector<point2> reversed(std::vector<point2> poly)
{
  return std::vector<point2>(poly.rbegin(), poly.rend());
}

// A square ring, its outer edge counter-clockwise, joined by a bridge
// from (0, 0) to (1, 1) to its hole, which runs clockwise.
std::vector<point2> ring()
{
  return { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 }, { 0, 0 },
           { 1, 1 }, { 1, 3 }, { 3, 3 }, { 3, 1 }, { 1, 1 } };
}

// A comb: a base 2 teeth long and 1 high, with teeth teeth 1 wide and 2
// high on it, 1 apart; 4 teeth + 2 corners, the two of each gap reflex.
std::vector<point2> comb(int teeth)
{
  const double w = 2.0 * teeth;
  std::vector<point2> poly{ { 0, 0 }, { w, 0 } };
  for (int k = teeth - 1; k >= 0; k--)
    poly.insert(poly.end(),
                { { 2.0 * k + 2, 1 }, { 2.0 * k + 1, 1 }, { 2.0 * k + 1, 3 }, { 2.0 * k, 3 } });
  return poly;
}

struct concave_case {
  std::string name;
  std::vector<point2> poly;
};

const std::vector<concave_case> concave_cases = {
  { "L shape", { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } },
  { "L shape turning clockwise",
    reversed({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }) },
  { "L shape from its reflex corner",
    { { 1, 1 }, { 1, 2 }, { 0, 2 }, { 0, 0 }, { 2, 0 }, { 2, 1 } } },
  { "arrow", { { 0, 0 }, { 2, 1 }, { 0, 2 }, { 1, 1 } } },
  { "U with collinear corners",
    { { 0, 0 },
      { 1, 0 },
      { 2, 0 },
      { 3, 0 },
      { 3, 1 },
      { 3, 2 },
      { 3, 3 },
      { 2, 3 },
      { 2, 2 },
      { 2, 1 },
      { 1, 1 },
      { 1, 2 },
      { 1, 3 },
      { 0, 3 },
      { 0, 2 },
      { 0, 1 } } },
  { "star",
    { { 0, 3 },
      { 0.7, 1 },
      { 3, 1 },
      { 1.1, -0.4 },
      { 1.8, -2.6 },
      { 0, -1.2 },
      { -1.8, -2.6 },
      { -1.1, -0.4 },
      { -3, 1 },
      { -0.7, 1 } } },
  { "ring joined to its hole", ring() },
  { "ring joined to its hole, from the bridge",
    [] {
      std::vector<point2> r = ring();
      std::rotate(r.begin(), r.begin() + 5, r.end());
      return r;
    }() },
  { "comb of 40 teeth", comb(40) },
};

TEST(PolygonSplit, ConcavePolygonsAreCoveredExactly)
{
  for (const concave_case &c : concave_cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> t;
    EXPECT_EQ(split(as_points(c.poly), in_order(c.poly.size()), t), polygon_shape::concave);
    expect_covers(c.poly, t, 1e-3);
  }
}

TEST(PolygonSplit, ConvexPolygonsAreTheFanFromTheFirstCorner)
{
  const std::vector<std::vector<point2>> convex = {
    { { 0, 0 }, { 1, 0 }, { 0, 1 } },
    { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } },
    reversed({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }),
    // Collinear corners, the first of them in the middle of an edge.
    { { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 0, 2 }, { 0, 0 } },
  };
  for (const std::vector<point2> &poly : convex) {
    std::vector<int> t;
    EXPECT_EQ(split(as_points(poly), in_order(poly.size()), t), polygon_shape::convex);
    std::vector<int> fan;
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); i++)
      fan.insert(fan.end(), { 0, i, i + 1 });
    EXPECT_EQ(t, fan);
  }
}

TEST(PolygonSplit, TangledPolygonsAreTheFan)
{
  struct tangled {
    std::string name;
    std::vector<double> xyz;
  };
  const std::vector<tangled> cases = {
    { "symmetric bow tie", { 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0 } },
    { "bow tie of unequal lobes", { 0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 1, 0 } },
    { "pentagram",
      [] {
        std::vector<double> xyz;
        for (int k = 0; k < 5; k++) {
          double a = 2 * M_PI * 2 * k / 5;
          xyz.insert(xyz.end(), { std::cos(a), std::sin(a), 0 });
        }
        return xyz;
      }() },
    { "far from planar", { 0, 0, 0, 2, 0, 0, 2, 1, 1, 1, 1, 0, 1, 2, 0, 0, 2, 0 } },
  };
  for (const tangled &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> t{ 7 };
    std::vector<int> corners = in_order(c.xyz.size() / 3);
    EXPECT_EQ(split(c.xyz, corners, t), polygon_shape::tangled);
    std::vector<int> fan{ 7 };
    for (int i = 1; i + 1 < static_cast<int>(corners.size()); i++)
      fan.insert(fan.end(), { 0, i, i + 1 });
    EXPECT_EQ(t, fan);
  }
}

TEST(PolygonSplit, AnyPlaneAnyScaleAnyCorners)
{
  const std::vector<point2> L = { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } };
  // Turned out of the xy plane, each corner a point further on in a set
  // of other points.
  for (double scale : { 1e-320 / 2, 1e-300, 1.0, 1e300, 8e307 }) {
    SCOPED_TRACE(scale);
    std::vector<double> xyz(6, 5.0);
    std::vector<int> corners;
    for (point2 p : L) {
      double x = p.x * scale, y = p.y * scale;
      corners.push_back(static_cast<int>(xyz.size() / 3));
      xyz.insert(xyz.end(), { x * 0.6, y, x * 0.8 });
    }
    std::vector<int> t;
    EXPECT_EQ(split(xyz, corners, t), polygon_shape::concave);
    expect_covers(L, t, 1e-3);
  }
}

TEST(PolygonSplit, FloatsSplitAsDoubles)
{
  const std::vector<point2> poly = comb(5);
  std::vector<double> xyz = as_points(poly);
  std::vector<float> xyzf(xyz.begin(), xyz.end());
  std::vector<int> corners = in_order(poly.size());
  polygon_splitter s;
  std::vector<int> from_doubles, from_floats;
  EXPECT_EQ(s.split(xyz.data(), corners.data(), static_cast<int>(corners.size()), from_doubles),
            polygon_shape::concave);
  EXPECT_EQ(s.split(xyzf.data(), corners.data(), static_cast<int>(corners.size()), from_floats),
            polygon_shape::concave);
  EXPECT_EQ(from_doubles, from_floats);
  EXPECT_EQ(s.shape(xyzf.data(), corners.data(), static_cast<int>(corners.size())),
            polygon_shape::concave);
}

TEST(PolygonSplit, FewCornersNoAreaAndNotFinite)
{
  polygon_splitter s;
  std::vector<int> t;
  const double xyz[] = { 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, NAN, 0, 0 };
  const int corners[] = { 0, 1, 2, 3, 4 };
  EXPECT_EQ(s.split(xyz, corners, 2, t), polygon_shape::convex);
  EXPECT_TRUE(t.empty());
  // Corners on one line, or one not finite: the fan, which draws what
  // there is.
  EXPECT_EQ(s.split(xyz, corners, 4, t), polygon_shape::convex);
  EXPECT_EQ(t, (std::vector<int>{ 0, 1, 2, 0, 2, 3 }));
  t.clear();
  EXPECT_EQ(s.split(xyz, corners + 1, 4, t), polygon_shape::convex);
  EXPECT_EQ(t, (std::vector<int>{ 0, 1, 2, 0, 2, 3 }));
}

TEST(PolygonSplit, LargeConcavePolygonEnds)
{
  // 16,002 corners, half of them reflex.
  const std::vector<point2> poly = comb(4000);
  std::vector<int> t;
  EXPECT_EQ(split(as_points(poly), in_order(poly.size()), t), polygon_shape::concave);
  ASSERT_EQ(t.size(), 3 * (poly.size() - 2));
  double area = 0;
  for (std::size_t k = 0; k < t.size(); k += 3) {
    double a = side(poly[t[k]], poly[t[k + 1]], poly[t[k + 2]]);
    EXPECT_GE(a, 0);
    area += a / 2;
  }
  EXPECT_DOUBLE_EQ(area, 4000 * 2 + 4000 * 2);
}

} // namespace
