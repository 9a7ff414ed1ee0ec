// The viewers' look as numbers: the colours, widths, point sizes and the
// box of the projection that scene_draw draws with, for code that draws
// the same scene by other means (xyzkit's page) and must not drift from it.
#ifndef XYZIO_DRAW_VIEWER_LOOK_HPP
#define XYZIO_DRAW_VIEWER_LOOK_HPP

struct look_colour {
  float red, green, blue;
};

namespace viewer_look {

constexpr look_colour background{ 1.0f, 1.0f, 1.0f };
constexpr look_colour face{ 0.8f, 0.95f, 0.9f };
constexpr look_colour outline{ 0.0f, 0.0f, 1.0f };
constexpr look_colour line{ 0.0f, 0.0f, 1.0f };
constexpr look_colour point{ 1.0f, 0.0f, 0.0f };

// The faces viewer smooths its points and lines (blending off); the lines
// viewer draws both aliased, its lines 1 wide.
constexpr float faces_line_width = 2.0f;
constexpr float lines_line_width = 1.0f;

// Point sizes: the large size up to few_points points, then medium up to
// many_points, then small.
constexpr float faces_large_point = 6.0f;
constexpr float lines_large_point = 5.0f;
constexpr float medium_point = 3.0f;
constexpr float small_point = 1.0f;
constexpr int few_points = 400;
constexpr int many_points = 1000;

// The shorter side of the view spans -ortho_half to ortho_half; depths
// run from -depth_half to depth_half.
constexpr double ortho_half = 1.05;
constexpr double depth_half = 10.0;

} // namespace viewer_look

// The shaded look (render's shaded style, the page's key s): each face
// lit by its own slope from one light above the eye's left, seen from
// both sides: colour * (ambient + diffuse * cos) plus a white highlight
// of highlight * cos^shininess about the half-way direction.  Lines and
// the points no face or line uses are drawn unlit.  The scene is framed
// by the sphere that holds its points, margin times its radius on the
// shorter side, so that no turn crops it.
namespace shaded_look {

// Towards the light in the eye's frame (x right, y up, z to the eye);
// normalised where it is used.
constexpr float light[3] = { -0.2f, 0.25f, 1.0f };
constexpr float ambient = 0.25f;
constexpr float diffuse = 0.75f;
constexpr float highlight = 0.12f;
constexpr float shininess = 40.0f;

constexpr look_colour face{ 0.78f, 0.78f, 0.78f };
constexpr look_colour line{ 0.18f, 0.22f, 0.32f };

// Lines aliased and 1 wide; points smoothed, of the faces viewer's sizes
// but never below least_point (a cloud of many points shows as a surface).
constexpr float line_width = 1.0f;
constexpr float least_point = 2.0f;

constexpr double margin = 1.08;

} // namespace shaded_look

#endif
