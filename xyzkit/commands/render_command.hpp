// xyzkit render FILE OUT.png|OUT.gif: a picture of any file convert
// reads, drawn without a window system, as a PNG picture or as a GIF
// animation of one whole turn: the viewer's own picture, or lit faces.
#ifndef XYZKIT_RENDER_COMMAND_HPP
#define XYZKIT_RENDER_COMMAND_HPP

#include "picture.hpp"
#include "picture_style.hpp"
#include "scene_load.hpp"
#include "sets/point_colours.hpp"
#include "subcommand.hpp"

#include <string>
#include <string_view>

struct render_options {
  std::string prefix;
  std::string out;
  picture_choice choice = picture_choice::by_files;
  picture_style style = picture_style::viewer;
  bool style_chosen = false; // else default_style of the input
  int width = 500;
  int height = 500;
  double angles[3] = { 0.0, 0.0, 0.0 }; // degrees about x, y, z
  int turn_axis = 2;                    // GIF: the axis of the turn
  int frames = 36;
  int delay = 4; // hundredths of a second a frame
  camera eye;
  picture_look look;
  bool camera_chosen = false; // --angles, --azimuth, --elevation, --up or --zoom
  bool colours_chosen = false;
  colour_source colours = colour_source::style;
  xyzio::colour_columns columns = xyzio::colour_columns::as_said;
  bool face_normals = false; // --normals faces: the shaded style lights by face
};

// Adds "render" to the app, its options filling a render_options.
subcommand add_render_command(CLI::App &app);

// Command-line values: false when text is not of the form.
bool parse_size(std::string_view text, int &width, int &height); // "WxH", 1 to 8192
bool parse_angles(std::string_view text, double angles[3]);      // "X,Y,Z", finite floats
bool is_gif_path(std::string_view path);                         // ends in .gif, any case
bool is_png_path(std::string_view path);                         // ends in .png, any case
bool parse_up_axis(std::string_view text, up_axis &up);          // "+x" ... "-z"

// The scene render reads and draws for the options.
scene_request render_request(const render_options &options);

// Renders and writes the picture; 0, or 1 after a message on standard
// error.
int run_render(const render_options &options);

#endif
