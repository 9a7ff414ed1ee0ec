// The look and camera a picture is asked for, as render and html take
// them alike (--style, --angles, --azimuth, --elevation, --up, --zoom,
// --background, --color, --color-by, --columns, --point-size,
// --line-width, and render's --samples), with the same defaults, so that
// a page opens on the picture render draws.
#ifndef XYZKIT_LOOK_CHOICE_HPP
#define XYZKIT_LOOK_CHOICE_HPP

#include "pictures/picture.hpp"
#include "pictures/picture_style.hpp"
#include "pictures/scene_load.hpp"
#include "sets/point_colours.hpp"

// What the options say; a flag tells whether an option was given.
struct look_choice {
  picture_style style = picture_style::viewer;
  bool style_chosen = false; // else the default for what the file holds
  colour_source colours = colour_source::style;
  bool colours_chosen = false; // --color-by, or --color over the file's colours
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  double angles[3] = { 0.0, 0.0, 0.0 }; // degrees about x, y, z, as the viewer turns
  camera eye;
  picture_look look;           // background, --color, sizes, zoom
  bool camera_chosen = false;  // --angles, --azimuth, --elevation, --up or --zoom
  bool eye_chosen = false;     // --azimuth, --elevation or --up: the sphere is framed
  int samples = 4;             // a pixel in the shaded style; 1 for none
  bool samples_chosen = false; // else as many up to 4 as the renderer offers
};

// The request's style and colours as the choice says: the style asked
// for, else the default for what the file holds.
void request_looks(const look_choice &choice, scene_request &request);

#endif
