#include "geometry/polygon_split.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace xyzio {
namespace {

using flat_point = polygon_splitter::flat_point;

constexpr unsigned char still_left = 1; // in the ring of corners left
constexpr unsigned char is_reflex = 2;  // turns the other way, or not at all

// A corner farther from the plane than this share of the polygon's
// extent makes it far from planar.
constexpr double planar_share = 0.1;
// Turns smaller than this (the corners scaled to about 1) count as none.
constexpr double no_turn = 1e-12;
// Self-crossing is looked for, pair by pair of edges, up to this many
// corners; a larger polygon that crosses itself is found when no ear can
// be cut.
constexpr int crossing_check_corners = 1024;

double orient(flat_point a, flat_point b, flat_point c)
{
  return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

void append_fan(int n, std::vector<int> &triangles)
{
  for (int i = 1; i + 1 < n; i++)
    triangles.insert(triangles.end(), { 0, i, i + 1 });
}

// The corners moved to the middle of their box and scaled by a power of
// two to about 1, so that the products below neither overflow nor
// underflow; false when they have no extent or a coordinate that is not
// finite.
template <class Real>
bool gather(const Real *xyz, const int *corners, int n, std::vector<double> &out)
{
  out.resize(3 * static_cast<std::size_t>(n));
  double low[3], high[3];
  for (int i = 0; i < n; i++)
    for (int k = 0; k < 3; k++) {
      double value = static_cast<double>(xyz[3 * static_cast<std::size_t>(corners[i]) + k]);
      if (!std::isfinite(value))
        return false;
      out[3 * static_cast<std::size_t>(i) + k] = value;
      low[k] = i == 0 ? value : std::min(low[k], value);
      high[k] = i == 0 ? value : std::max(high[k], value);
    }
  double extent = 0.0;
  double middle[3];
  for (int k = 0; k < 3; k++) {
    extent = std::max(extent, high[k] / 2 - low[k] / 2);
    middle[k] = low[k] / 2 + high[k] / 2;
  }
  if (!(extent > 0.0))
    return false;
  const int power = std::ilogb(extent);
  for (std::size_t j = 0; j < out.size(); j++)
    out[j] = std::ldexp(out[j] - middle[j % 3], -power);
  return true;
}

struct vec3 {
  double x, y, z;
};

vec3 at(const std::vector<double> &p, int i)
{
  const double *c = p.data() + 3 * static_cast<std::size_t>(i);
  return { c[0], c[1], c[2] };
}

vec3 minus(vec3 a, vec3 b)
{
  return { a.x - b.x, a.y - b.y, a.z - b.z };
}

vec3 cross(vec3 a, vec3 b)
{
  return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

double dot(vec3 a, vec3 b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Newell's normal; for a polygon whose lobes cancel (a symmetric bow
// tie), the largest normal of the triangles of its fan.  Zero when the
// corners lie on one line.
vec3 plane_normal(const std::vector<double> &p, int n)
{
  vec3 normal{ 0, 0, 0 };
  for (int i = 0; i < n; i++) {
    vec3 a = at(p, i), b = at(p, (i + 1) % n);
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  if (dot(normal, normal) > no_turn * no_turn)
    return normal;
  vec3 best{ 0, 0, 0 };
  vec3 first = at(p, 0);
  for (int i = 1; i + 1 < n; i++) {
    vec3 c = cross(minus(at(p, i), first), minus(at(p, i + 1), first));
    if (dot(c, c) > dot(best, best))
      best = c;
  }
  return dot(best, best) > no_turn * no_turn ? best : vec3{ 0, 0, 0 };
}

bool far_from_planar(const std::vector<double> &p, int n, vec3 normal)
{
  double length = std::sqrt(dot(normal, normal));
  vec3 unit{ normal.x / length, normal.y / length, normal.z / length };
  vec3 first = at(p, 0);
  // The corners span 2 to 4 along their widest axis (gather).
  const double limit = planar_share * 2.0;
  for (int i = 1; i < n; i++)
    if (std::fabs(dot(minus(at(p, i), first), unit)) > limit)
      return true;
  return false;
}

// Seen along the normal's largest axis, turning counter-clockwise.
void project(const std::vector<double> &p, int n, vec3 normal, std::vector<flat_point> &out)
{
  double size[3] = { std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z) };
  int drop = size[0] >= size[1] && size[0] >= size[2] ? 0 : (size[1] >= size[2] ? 1 : 2);
  double along = drop == 0 ? normal.x : drop == 1 ? normal.y : normal.z;
  double sign = along < 0 ? -1.0 : 1.0;
  int a = (drop + 1) % 3, b = (drop + 2) % 3;
  out.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; i++)
    out[i] = { p[3 * static_cast<std::size_t>(i) + a],
               sign * p[3 * static_cast<std::size_t>(i) + b] };
}

int sign_of(double value)
{
  return (value > 0) - (value < 0);
}

// The sign changes of one coordinate of the edges, round the ring.
template <class Along>
int sign_changes(const std::vector<flat_point> &q, Along along)
{
  const int n = static_cast<int>(q.size());
  int last = 0;
  for (int i = n - 1; i >= 0 && last == 0; i--)
    last = sign_of(along(q[(i + 1) % n]) - along(q[i]));
  int changes = 0;
  for (int i = 0; i < n; i++) {
    int s = sign_of(along(q[(i + 1) % n]) - along(q[i]));
    if (s != 0 && s != last) {
      changes++;
      last = s;
    }
  }
  return changes;
}

// Every turn the same way (or none), and the edges going round once.
bool is_convex(const std::vector<flat_point> &q)
{
  const int n = static_cast<int>(q.size());
  for (int i = 0; i < n; i++)
    if (orient(q[i], q[(i + 1) % n], q[(i + 2) % n]) < -no_turn)
      return false;
  return sign_changes(q, [](flat_point p) { return p.u; }) <= 2
         && sign_changes(q, [](flat_point p) { return p.v; }) <= 2;
}

double twice_area(const std::vector<flat_point> &q)
{
  double sum = 0.0;
  const std::size_t n = q.size();
  for (std::size_t i = 0; i < n; i++) {
    flat_point a = q[i], b = q[(i + 1) % n];
    sum += a.u * b.v - b.u * a.v;
  }
  return sum;
}

// Two edges whose insides cross; edges that touch or run along each
// other do not.
bool edges_cross(flat_point a, flat_point b, flat_point c, flat_point d)
{
  if (std::max(a.u, b.u) < std::min(c.u, d.u) || std::max(c.u, d.u) < std::min(a.u, b.u)
      || std::max(a.v, b.v) < std::min(c.v, d.v) || std::max(c.v, d.v) < std::min(a.v, b.v))
    return false;
  double abc = orient(a, b, c), abd = orient(a, b, d);
  double cda = orient(c, d, a), cdb = orient(c, d, b);
  return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0))
         && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

bool crosses_itself(const std::vector<flat_point> &q)
{
  const int n = static_cast<int>(q.size());
  for (int i = 0; i < n; i++)
    for (int j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1)
        continue;
      if (edges_cross(q[i], q[i + 1], q[j], q[(j + 1) % n]))
        return true;
    }
  return false;
}

bool same_place(flat_point a, flat_point b)
{
  return a.u == b.u && a.v == b.v;
}

// Inside triangle abc (counter-clockwise, or flat) or on its edges, where
// a corner would cut the diagonal ac; a point where a corner of the
// triangle is does not.
bool inside(flat_point p, flat_point a, flat_point b, flat_point c)
{
  if (same_place(p, a) || same_place(p, b) || same_place(p, c))
    return false;
  if (p.u < std::min({ a.u, b.u, c.u }) || p.u > std::max({ a.u, b.u, c.u })
      || p.v < std::min({ a.v, b.v, c.v }) || p.v > std::max({ a.v, b.v, c.v }))
    return false;
  return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
}

// The turn at b is none: b lies on the line through a and c.
bool no_turn_at(flat_point a, flat_point b, flat_point c)
{
  double ab = std::hypot(b.u - a.u, b.v - a.v), bc = std::hypot(c.u - b.u, c.v - b.v);
  return std::fabs(orient(a, b, c)) <= no_turn * ab * bc;
}

// Cutting ears off the ring of corners, each ear a corner that turns the
// polygon's way with no reflex corner in its triangle; when none is left,
// a corner that does not turn.  False when neither can be found (the
// polygon crosses itself) or the work runs past its bound.
struct ear_cutter {
  polygon_splitter &s;
  std::vector<int> &triangles;
  long long work = 0;
  long sorted = 0; // the first reflex corners, sorted by u; the others found later

  bool reflex_at(int i) const
  {
    return orient(s.flat[s.before[i]], s.flat[i], s.flat[s.after[i]]) <= 0;
  }

  void classify(int i)
  {
    if (reflex_at(i)) {
      if ((s.state[i] & is_reflex) == 0)
        s.reflex.push_back(i);
      s.state[i] |= is_reflex;
    } else {
      s.state[i] &= static_cast<unsigned char>(~is_reflex);
    }
  }

  // A reflex corner r other than a, i and c in the triangle.
  bool blocks(int r, int a, int i, int c)
  {
    if (s.state[r] != (still_left | is_reflex) || r == a || r == i || r == c)
      return false;
    work++;
    return inside(s.flat[r], s.flat[a], s.flat[i], s.flat[c]);
  }

  bool is_ear(int i, bool flat_ok)
  {
    int a = s.before[i], c = s.after[i];
    const std::vector<flat_point> &q = s.flat;
    bool turns = orient(q[a], q[i], q[c]) > 0;
    if (!turns && !(flat_ok && no_turn_at(q[a], q[i], q[c])))
      return false;
    // The reflex corners by u, from the triangle's least u to its most.
    const double low = std::min({ q[a].u, q[i].u, q[c].u });
    const double high = std::max({ q[a].u, q[i].u, q[c].u });
    auto first = std::lower_bound(s.reflex.begin(), s.reflex.begin() + sorted, low,
                                  [&q](int k, double u) { return q[k].u < u; });
    for (auto r = first; r != s.reflex.begin() + sorted && q[*r].u <= high; ++r)
      if (blocks(*r, a, i, c))
        return false;
    for (auto r = s.reflex.begin() + sorted; r != s.reflex.end(); ++r)
      if (blocks(*r, a, i, c))
        return false;
    return true;
  }

  void cut(int i)
  {
    int a = s.before[i], c = s.after[i];
    triangles.insert(triangles.end(), { a, i, c });
    s.after[a] = c;
    s.before[c] = a;
    s.state[i] = 0;
    classify(a);
    classify(c);
  }

  bool run(int n)
  {
    const long long bound = 64LL * n + (1LL << 26);
    s.before.resize(static_cast<std::size_t>(n));
    s.after.resize(static_cast<std::size_t>(n));
    s.state.assign(static_cast<std::size_t>(n), still_left);
    s.reflex.clear();
    for (int i = 0; i < n; i++) {
      s.before[i] = (i + n - 1) % n;
      s.after[i] = (i + 1) % n;
    }
    for (int i = 0; i < n; i++)
      classify(i);
    sort_reflex();
    int left = n, i = 0, looked = 0;
    bool flat_ok = false;
    while (left > 3) {
      if (work > bound)
        return false;
      if (is_ear(i, flat_ok)) {
        int next = s.after[i];
        cut(i);
        left--;
        i = next;
        looked = 0;
        flat_ok = false;
        if (s.reflex.size() - static_cast<std::size_t>(sorted) > 64)
          sort_reflex();
        continue;
      }
      i = s.after[i];
      if (++looked > left) {
        if (flat_ok)
          return false;
        flat_ok = true;
        looked = 0;
      }
    }
    triangles.insert(triangles.end(), { s.before[i], i, s.after[i] });
    return true;
  }

  // The reflex list without the corners cut or no longer reflex, sorted
  // by u.
  void sort_reflex()
  {
    std::vector<int> &r = s.reflex;
    r.erase(std::remove_if(r.begin(), r.end(),
                           [this](int k) { return s.state[k] != (still_left | is_reflex); }),
            r.end());
    const std::vector<flat_point> &q = s.flat;
    std::sort(r.begin(), r.end(), [&q](int j, int k) { return q[j].u < q[k].u; });
    sorted = static_cast<long>(r.size());
  }
};

template <class Real>
polygon_shape split_any(polygon_splitter &s, const Real *xyz, const int *corners, int n,
                        std::vector<int> &triangles)
{
  if (n < 3)
    return polygon_shape::convex;
  const std::size_t start = triangles.size();
  if (n == 3 || !gather(xyz, corners, n, s.corner_xyz)) {
    append_fan(n, triangles);
    return polygon_shape::convex;
  }
  vec3 normal = plane_normal(s.corner_xyz, n);
  if (dot(normal, normal) == 0.0) {
    append_fan(n, triangles);
    return polygon_shape::convex;
  }
  polygon_shape shape = polygon_shape::tangled;
  if (!far_from_planar(s.corner_xyz, n, normal)) {
    project(s.corner_xyz, n, normal, s.flat);
    if (is_convex(s.flat)) {
      append_fan(n, triangles);
      return polygon_shape::convex;
    }
    if (twice_area(s.flat) > 0 && !(n <= crossing_check_corners && crosses_itself(s.flat))
        && ear_cutter{ s, triangles }.run(n))
      shape = polygon_shape::concave;
  }
  if (shape == polygon_shape::tangled) {
    triangles.resize(start);
    append_fan(n, triangles);
  }
  return shape;
}

} // namespace

polygon_shape polygon_splitter::split(const double *xyz, const int *corners, int n,
                                      std::vector<int> &triangles)
{
  return split_any(*this, xyz, corners, n, triangles);
}

polygon_shape polygon_splitter::split(const float *xyz, const int *corners, int n,
                                      std::vector<int> &triangles)
{
  return split_any(*this, xyz, corners, n, triangles);
}

polygon_shape polygon_splitter::shape(const double *xyz, const int *corners, int n)
{
  unused.clear();
  return split_any(*this, xyz, corners, n, unused);
}

polygon_shape polygon_splitter::shape(const float *xyz, const int *corners, int n)
{
  unused.clear();
  return split_any(*this, xyz, corners, n, unused);
}

} // namespace xyzio
