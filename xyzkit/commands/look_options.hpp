// The options render and html spell alike: --style viewer|shaded,
// --color-by x|y|z|file and --background COLOR, read the same way.
#ifndef XYZKIT_LOOK_OPTIONS_HPP
#define XYZKIT_LOOK_OPTIONS_HPP

#include "commands/subcommand.hpp"
#include "pictures/colour_text.hpp"
#include "pictures/picture_style.hpp"

#include <functional>
#include <string>

// A colour of an option, or CLI11's validation error naming the option.
rgb_colour colour_of(const std::string &option, const std::string &text);

// Adds --style viewer|shaded with its help, filling style.
void add_style_option(CLI::App &command, picture_style &style, const std::string &help);

// Adds --color-by, filling colours.
void add_color_by_option(CLI::App &command, colour_source &colours);

// Adds --background, giving the colour to take.
void add_background_option(CLI::App &command, std::function<void(rgb_colour)> take);

#endif
