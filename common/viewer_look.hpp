// The viewers' look as numbers: the colours, widths, point sizes and the
// box of the projection that scene_draw draws with, for code that draws
// the same scene by other means (xyzkit's page) and must not drift from it.
#ifndef COMMON_VIEWER_LOOK_HPP
#define COMMON_VIEWER_LOOK_HPP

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

// The shaded look of dense meshes: a grey material lit by one white light
// from the eye, both sides, over a dim ambient light.
constexpr float shaded_grey = 0.75f;
constexpr float shaded_ambient = 0.15f;

// The shorter side of the view spans -ortho_half to ortho_half; depths
// run from -depth_half to depth_half.
constexpr double ortho_half = 1.05;
constexpr double depth_half = 10.0;

} // namespace viewer_look

#endif
