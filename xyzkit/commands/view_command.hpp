// xyzkit view FILE: any file convert reads, shown in the viewer that
// sits beside xyzkit.  FILE is converted into a private temporary folder,
// meshspin (or wirespin, for lines without faces) is run on it with its
// output and exit status passed through, and the folder is removed
// however the viewer ends.
#ifndef XYZKIT_VIEW_COMMAND_HPP
#define XYZKIT_VIEW_COMMAND_HPP

#include "convert.hpp"
#include "subcommand.hpp"

#include <string>

enum class viewer_choice { by_files, faces, lines };

// Adds "view" to the app.
subcommand add_view_command(CLI::App &app);

// The viewer program beside the running xyzkit: PROGRAM in its folder
// (an install tree's bin/) or in ../PROGRAM/ (the build tree); "" when
// neither is there.
std::string viewer_beside(const std::string &program);

// The viewer's exit status (128 + the signal that ended it), or 1 after a
// message on standard error.
int run_view(const std::string &file, viewer_choice choice, const xyzkit::convert_options &options);

#endif
