// A data set as a viewer loads it: PREFIX.xyz and its face or line file
// read with the library's readers, then the viewer's rules applied in the
// viewer's order.  The result is what the viewer would draw, or the error
// it would end with, with the file and line it is about.
#ifndef XYZKIT_DATA_SET_HPP
#define XYZKIT_DATA_SET_HPP

#include "viewer/viewer_load.hpp"
#include "xyzio.hpp"

#include <string>

struct data_set {
  xyzio::point_set points; // centred and scaled as the viewer does it
  xyzio::index_list items; // 0-based point indices
  bool one_based = false;  // the references were written from 1
  xyzio::bounds box{};     // per axis, of the points as read
};

// The face or line file of a viewer: ".xyzf" or ".xyzl" after the prefix.
xyzio::index_kind index_kind_of(const viewer_profile &viewer);
std::string index_file_of(const std::string &prefix, const viewer_profile &viewer);

// The viewer's program name: "meshspin" for "MESHSPIN".
std::string viewer_program(const viewer_profile &viewer);

// Reads both files and applies the viewer's rules.  An error of a rule
// names the file it is about, and the line of the point or item it names.
xyzio::result<data_set> load_data_set(const std::string &prefix, const viewer_profile &viewer);

// What a caller that read the files has found in them already: the
// bounds of the points (when there are any) and whether the references
// (when they were read) are 1-based.
struct read_facts {
  xyzio::bounds box{};
  bool one_based = false;
};

// The same rules on files already read, for a caller that reads once and
// asks several viewers: the errors come in the viewer's order, whichever
// reading failed.  The rules take what known tells instead of finding it
// again.
xyzio::result<data_set> apply_viewer_rules(const std::string &prefix, const viewer_profile &viewer,
                                           xyzio::result<xyzio::point_set> points,
                                           xyzio::result<xyzio::index_list> items,
                                           const read_facts &known);

// A file that can be read again with the same result; a pipe or a device
// is read only by the readers, as often as a viewer reads it.
bool is_regular_file(const std::string &path);

// The line (from 1, comments and blanks counted) of data line index
// (from 0) of a regular file; 0 when it cannot be found.
long data_line_number(const std::string &filename, long index);

#endif
