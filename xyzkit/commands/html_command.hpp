// xyzkit html FILE OUT.html: one self-contained page that shows the
// scene turning in any browser, offline, in render's look and camera.
#ifndef XYZKIT_HTML_COMMAND_HPP
#define XYZKIT_HTML_COMMAND_HPP

#include "commands/subcommand.hpp"

// Adds "html" to the app.
subcommand add_html_command(CLI::App &app);

#endif
