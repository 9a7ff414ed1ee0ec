// The look and camera options render and html spell alike, read by one
// piece of code: --style, --angles, --azimuth, --elevation, --up, --zoom,
// --background, --color, --color-by, --columns, --point-size and
// --line-width, with the same defaults, so that a page opens on the
// picture render draws.
#ifndef XYZKIT_LOOK_OPTIONS_HPP
#define XYZKIT_LOOK_OPTIONS_HPP

#include "colour_text.hpp"
#include "picture.hpp"
#include "picture_style.hpp"
#include "sets/point_colours.hpp"
#include "subcommand.hpp"

#include <functional>
#include <memory>
#include <string>

// What the options say; a flag tells whether an option was given.
struct look_choice {
  picture_style style = picture_style::viewer;
  bool style_chosen = false; // else default_style of the input
  colour_source colours = colour_source::style;
  bool colours_chosen = false;
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  double angles[3] = { 0.0, 0.0, 0.0 }; // degrees about x, y, z, as the viewer turns
  camera eye;
  picture_look look;          // background, --color, sizes, zoom
  bool camera_chosen = false; // --angles, --azimuth, --elevation, --up or --zoom
};

// Adds the options, filling choice; style_what, if any, goes before
// --style's help.
void add_look_options(CLI::App &command, const std::shared_ptr<look_choice> &choice,
                      const std::string &style_what);

// Sets the flags of choice from what the command line held; for the
// command's parse-complete callback.
void note_look_choices(look_choice &choice, const CLI::App &command);

// The style the options ask for, else the input's default.
picture_style style_of(const look_choice &choice, const std::string &input);

// A colour of an option, or CLI11's validation error naming the option.
rgb_colour colour_of(const std::string &option, const std::string &text);

#endif
