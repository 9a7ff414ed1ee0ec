// xyzkit view FILE: any file convert reads, shown in the viewer that
// sits beside xyzkit.  FILE is converted into a private temporary folder,
// meshspin (or wirespin, for lines without faces) is run on it with its
// output and exit status passed through, and the folder is removed
// however the viewer ends.
#ifndef XYZKIT_VIEW_COMMAND_HPP
#define XYZKIT_VIEW_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "convert/convert.hpp"
#include "view/viewer_run.hpp"

#include <string>

// Adds "view" to the app.
subcommand add_view_command(CLI::App &app);

// The viewer's exit status (128 + the signal that ended it), or 1 after a
// message on standard error.
int run_view(const std::string &file, viewer_choice choice, const xyzkit::convert_options &options);

#endif
