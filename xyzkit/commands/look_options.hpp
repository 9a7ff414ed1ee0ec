// The look and camera options render and html spell alike, read by one
// piece of code into a look_choice: --style, --angles, --azimuth,
// --elevation, --up, --zoom, --background, --color, --color-by,
// --columns, --point-size and --line-width, with the same defaults, so
// that a page opens on the picture render draws.
#ifndef XYZKIT_LOOK_OPTIONS_HPP
#define XYZKIT_LOOK_OPTIONS_HPP

#include "commands/subcommand.hpp"
#include "pictures/colour_text.hpp"
#include "pictures/look_choice.hpp"

#include <memory>
#include <string>

// Adds the options, filling choice; style_help is --style's help.
void add_look_options(CLI::App &command, const std::shared_ptr<look_choice> &choice,
                      const std::string &style_help);

// Sets the flags of choice from what the command line held, for the
// command's parse-complete callback: --color alone is the model's colour
// in place of the file's; --azimuth, --elevation or --up frame the
// sphere that holds the scene.
void note_look_choices(look_choice &choice, const CLI::App &command);

// A colour of an option, or CLI11's validation error naming the option.
rgb_colour colour_of(const std::string &option, const std::string &text);

#endif
