// xyzkit html FILE OUT.html: one self-contained page that shows the
// scene turning in any browser, offline, in render's look and camera.
#ifndef XYZKIT_HTML_COMMAND_HPP
#define XYZKIT_HTML_COMMAND_HPP

#include "look_options.hpp"
#include "scene_load.hpp"
#include "subcommand.hpp"

#include <string>

// Adds "html" to the app.
subcommand add_html_command(CLI::App &app);

// The scene the page of INPUT carries.
scene_request page_request(const std::string &input, picture_choice choice,
                           const look_choice &looks = look_choice());

#endif
