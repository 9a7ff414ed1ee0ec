// xyzkit html PREFIX OUT.html: one self-contained page that shows the
// viewer's scene turning in any browser, offline.
#ifndef XYZKIT_HTML_COMMAND_HPP
#define XYZKIT_HTML_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "pictures/scene_load.hpp"

#include <string>

// Adds "html" to the app.
subcommand add_html_command(CLI::App &app);

// The scene the page of INPUT carries.
scene_request page_request(const std::string &input, picture_choice choice,
                           bool colours_chosen = false,
                           colour_source colours = colour_source::style);

#endif
