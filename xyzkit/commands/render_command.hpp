// xyzkit render FILE OUT.png|OUT.gif: a picture of any file convert
// reads, drawn without a window system, as a PNG picture or as a GIF
// animation of one whole turn: the viewer's own picture, or lit faces.
#ifndef XYZKIT_RENDER_COMMAND_HPP
#define XYZKIT_RENDER_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "pictures/render.hpp"

#include <string_view>

// Adds "render" to the app, its options filling a render_options.
subcommand add_render_command(CLI::App &app);

// Command-line values: false when text is not of the form.
bool parse_size(std::string_view text, int &width, int &height); // "WxH", 1 to 8192
bool parse_angles(std::string_view text, double angles[3]);      // "X,Y,Z", finite floats

// Renders and writes the picture; 0, or 1 after a message on standard
// error.
int run_render(const render_options &options);

#endif
