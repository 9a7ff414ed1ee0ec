// xyzkit view FILE: any file convert reads, shown in the viewer that
// sits beside xyzkit.  FILE is converted into a private temporary folder,
// meshspin (or wirespin, for lines without faces) is run on it with its
// output and exit status passed through, and the folder is removed
// however the viewer ends.
#ifndef XYZKIT_VIEW_COMMAND_HPP
#define XYZKIT_VIEW_COMMAND_HPP

#include "commands/subcommand.hpp"
#include "convert/convert.hpp"

#include <string>

enum class viewer_choice { by_files, faces, lines };

// Adds "view" to the app.
subcommand add_view_command(CLI::App &app);

// The viewer program beside the running xyzkit: PROGRAM in its folder
// (an install tree's bin/) or in ../PROGRAM/ (the build tree); "" when
// neither is there.
std::string viewer_beside(const std::string &program);

// The name of the set FILE is converted into, which the viewer's window
// shows: its base name, without its extension unless it is our set's
// ("model" when nothing is left).
std::string set_name_of(const std::string &file);

// The viewer view runs on the set of PREFIX: the one chosen, else
// meshspin, or wirespin for lines without faces.
const char *view_program(viewer_choice choice, const std::string &prefix);

// A set of points alone is shown as the viewer shows a set with an empty
// index file beside it: one is written next to the points, unless the
// set has an index file.
xyzio::status add_index_file_for_points_alone(const std::string &prefix, const char *program);

// The viewer's exit status (128 + the signal that ended it), or 1 after a
// message on standard error.
int run_view(const std::string &file, viewer_choice choice, const xyzkit::convert_options &options);

#endif
