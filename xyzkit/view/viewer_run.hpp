// The viewer beside xyzkit run on a set: which viewer shows it, where the
// program is, the set's name and its empty index file for points alone,
// and the viewer run as a child that gets the signals xyzkit gets.
#ifndef XYZKIT_VIEWER_RUN_HPP
#define XYZKIT_VIEWER_RUN_HPP

#include "api/xyzio_error.hpp"

#include <string>

enum class viewer_choice { by_files, faces, lines };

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

// The folder of the running xyzkit ("" when /proc cannot tell it).
std::string folder_of_self();

// Runs the viewer at program on prefix and waits for it: its exit status
// (128 + the signal that ended it), or 1 after a message on standard
// error when it cannot start.  While the viewer runs, an interrupt, quit,
// termination or hang-up is passed on to it (Ctrl-C reaches it anyway, as
// it is in our process group); once it has gone, the folder goes and
// xyzkit ends by the same signal.  The viewer dies with xyzkit.
int run_viewer(const std::string &program, const std::string &prefix);

// After a viewer's refusal: a hint on standard error when the set is
// flat, which render draws.
void hint_when_flat(const std::string &prefix);

#endif
