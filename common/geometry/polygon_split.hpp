// Splitting a polygon into triangles that cover it and nothing outside it.
//
// A convex polygon is split as the fan from its first corner, the
// triangles GL_POLYGON draws.  Any other simple polygon, concave, with
// collinear corners, or touching itself only along an edge it runs twice
// (a ring joined to its hole), is split by cutting off ears as it is seen
// square on: projected to the plane of its Newell normal.  A polygon that
// crosses itself or is far from planar covers no area truly; it is split
// as the fan too, and said to be tangled.  No OpenGL here: the pictures,
// the page and convert take the same triangles.
#ifndef XYZIO_GEOMETRY_POLYGON_SPLIT_HPP
#define XYZIO_GEOMETRY_POLYGON_SPLIT_HPP

#include <vector>

namespace xyzio {

// convex: the fan covers it (a triangle, a convex polygon, one with no
// area); concave: simple but not convex, split by ears; tangled: crosses
// itself or is far from planar (a corner farther from the plane than a
// tenth of the polygon's extent), or too large to split in bounded time.
enum class polygon_shape { convex, concave, tangled };

// Scratch space kept between polygons, so that a mesh's faces are split
// without an allocation each.
struct polygon_splitter {
  // The polygon is the points corners[0..n) of xyz (point k at
  // xyz[3k], xyz[3k+1], xyz[3k+2]).  Appends n - 2 triangles (none below
  // three corners) to triangles as positions into corners (0 to n - 1),
  // each turning as the polygon turns; the fan is (0, i, i + 1) for i
  // from 1.  Returns the polygon's shape.
  polygon_shape split(const double *xyz, const int *corners, int n, std::vector<int> &triangles);
  polygon_shape split(const float *xyz, const int *corners, int n, std::vector<int> &triangles);

  // The shape alone.
  polygon_shape shape(const double *xyz, const int *corners, int n);
  polygon_shape shape(const float *xyz, const int *corners, int n);

  struct flat_point {
    double u, v;
  };
  std::vector<double> corner_xyz;   // the corners, moved and scaled
  std::vector<flat_point> flat;     // the corners seen square on
  std::vector<int> before, after;   // the ring of corners left
  std::vector<unsigned char> state; // per corner: left, reflex
  std::vector<int> reflex;          // corners that were reflex
  std::vector<int> unused;          // the triangles shape() makes
};

} // namespace xyzio

#endif
