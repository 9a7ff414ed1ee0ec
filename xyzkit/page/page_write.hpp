// The whole page of xyzkit html for a scene: the markup with the style,
// the script and the scene's data block inline, under a
// Content-Security-Policy that allows the two by their hashes and
// forbids every request.
#ifndef XYZKIT_PAGE_WRITE_HPP
#define XYZKIT_PAGE_WRITE_HPP

#include "pictures/colour_text.hpp"
#include "pictures/picture.hpp"
#include "pictures/scene_load.hpp"

#include <optional>
#include <string>
#include <string_view>

struct page_options {
  std::string title; // the prefix or file name, as the user gave it
  bool faces = true; // the faces viewer's look, else the lines viewer's
  double angles[3] = { 0.0, 0.0, 0.0 };
  camera eye;    // both looks; the shaded one turns about its up axis
  int width = 0; // 0: the view fills the window
  int height = 0;
  bool still = false;  // opens without turning
  double speed = 12.0; // degrees a second
  int max_points = 0;  // 0: every point
  bool shaded = false; // opens in the shaded look, else the viewer's
  // The points' colours (scene.rgb) show in the viewer's look too, else
  // in the shaded look alone.
  bool colours_in_viewer = false;
  // The background, --color, --point-size, --line-width and --zoom, as
  // render takes them (the sizes 0 for the looks' own); whole_turn: the
  // viewer's look frames the sphere that holds the scene, as the shaded
  // look does.
  picture_look look;
};

// The page; shown may have been thinned (thin_points) already.  A note
// on the page says so when shown holds fewer points than set_points.
std::string make_page(const scene &shown, int set_points, const page_options &options);

// Keeps max_points of a cloud's points, evenly spread over its order; a
// scene with faces or lines is left as it is (its items name points).
void thin_points(scene &cloud, int max_points);

// Text escaped for HTML markup, and for a JSON string that may stand
// inside a script element (no "<", no U+2028 or U+2029 left as such).
std::string html_escaped(std::string_view text);
std::string json_string(std::string_view text);

#endif
